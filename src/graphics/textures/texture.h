#pragma once

#include "app/util/size.h"
#include "graphics/textures/atlasregion.h"
#include "graphics/textures/image.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// One GL 2D texture and what the engine keeps about it. Built anywhere from
// an image (kept until the main thread's create uploads it); every GL call
// runs on the main thread. Fields that drawing threads read while the main
// thread writes them are atomics.
class Texture : public std::enable_shared_from_this<Texture>
{
public:
    enum Flag : uint16_t
    {
        HasMipmaps = 0x01,
        Smooth = 0x02,
        UpsideDown = 0x04,
        Repeat = 0x08,
        Compress = 0x10,
        BuildMipmaps = 0x20,
        AtlasCached = 0x40
    };
    static constexpr uint32_t FirstUniqueId = 65535;

    // Drops a GL name from every draw pool's atlas in a layer (0 not
    // smooth, 1 smooth); main thread. Filled in by the draw pools.
    using AtlasRemoval = std::function<void(uint32_t id, int layer)>;
    static void setAtlasRemoval(AtlasRemoval removal);
    static void removeFromAtlases(uint32_t id, int layer);
    // The region of a texture in the calling thread's current pool atlas.
    using RegionLookup = AtlasRegion* (*)(const Texture& texture);
    static void setRegionLookup(RegionLookup lookup);

    Texture();
    explicit Texture(const Size& size);
    explicit Texture(const ImagePtr& image, bool buildMipmaps = false, bool compress = false);
    virtual ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    virtual void create();
    virtual void buildHardwareMipmaps();
    virtual void setSmooth(bool smooth);
    virtual void setRepeat(bool repeat);
    virtual bool isAnimatedTexture() const { return false; }
    virtual void applyParameters();

    bool setupSize(const Size& size);
    void setUpsideDown(bool upsideDown);
    void updateMatrixIndex();
    bool setImage(const ImagePtr& image);
    void uploadImage(const ImagePtr& image, bool buildMipmaps, bool compress);
    void uploadPixels(const ImagePtr& image, bool buildMipmaps, bool compress);
    void updatePixels(const uint8_t* pixels, int level, int channels, bool compress);
    // New RGBA pixels of the texture's size, from any thread: copied now and
    // written over the GL texture in place (with its mipmaps) at the next
    // create() on the main thread. The copy's buffer is kept for the next.
    void queuePixels(const Image& image);
    bool hasQueuedPixels() const { return m_queuedPending.load(std::memory_order_acquire); }
    void bind();
    void generateGlId();
    void setupWrap();
    void setupFilters();
    void setupPixels(int level, const Size& size, const uint8_t* pixels, int channels, bool compress);
    AtlasRegion* getAtlasRegion() const;

    uint32_t getId() const { return m_id.load(std::memory_order_acquire); }
    uint32_t getUniqueId() const { return m_uniqueId; }
    uint64_t getHash() const { return m_hash.load(std::memory_order_acquire); }
    Size getSize() const { return m_size.load(); }
    int getWidth() const { return getSize().width; }
    int getHeight() const { return getSize().height; }
    uint16_t getMatrixIndex() const { return m_matrixIndex.load(std::memory_order_acquire); }
    int64_t getLoadTime() const { return m_loadTime.load(std::memory_order_relaxed); }
    void setLoadTime(int64_t time) { m_loadTime.store(time, std::memory_order_relaxed); }
    // Milliseconds since the last lookup.
    int64_t getIdleTime() const;
    void touch();
    AtlasRegion* getAtlasRegion(int atlasType) const { return m_atlasRegions[atlasType].load(std::memory_order_acquire); }
    void setAtlasRegion(int atlasType, AtlasRegion* region) { m_atlasRegions[atlasType].store(region, std::memory_order_release); }
    bool hasImage() const { return static_cast<bool>(m_image); }
    // The pixels still waiting for the upload; empty once created.
    const ImagePtr& getImage() const { return m_image; }

    uint16_t getFlags() const { return m_flags.load(std::memory_order_acquire); }
    bool hasFlag(Flag flag) const { return getFlags() & flag; }
    bool hasMipmaps() const { return hasFlag(HasMipmaps); }
    bool isSmooth() const { return hasFlag(Smooth); }
    bool isUpsideDown() const { return hasFlag(UpsideDown); }
    bool isRepeated() const { return hasFlag(Repeat); }
    bool isAtlasCached() const { return hasFlag(AtlasCached); }
    bool canBuildMipmaps() const { return hasFlag(BuildMipmaps); }

protected:
    void setFlag(Flag flag, bool on);
    void setId(uint32_t id) { m_id.store(id, std::memory_order_release); }
    void updateHash();
    // The GL part of a change asked on another thread runs on the main one.
    void onMainThread(std::function<void(Texture&)> task);

    // An animated texture only mirrors its frames' names: never its to delete.
    bool m_mirrorsFrameName{ false };

private:
    const uint32_t m_uniqueId;
    std::atomic<AtlasRegion*> m_atlasRegions[2]{};
    std::atomic<uint32_t> m_id{ 0 };
    std::atomic<int64_t> m_loadTime{ 0 };
    std::atomic<uint64_t> m_hash{ 0 };
    std::atomic<Size> m_size{ Size(-1, -1) };
    std::atomic<int64_t> m_lastUse{ 0 };
    std::atomic<uint16_t> m_matrixIndex{ 0 };
    ImagePtr m_image; // set before the texture is shared, or on the main thread
    void uploadQueuedPixels();
    std::mutex m_queuedMutex;
    std::vector<uint8_t> m_queuedPixels; // level 0, then the scratch of each next level
    std::vector<uint8_t> m_queuedMipmap;
    std::atomic<bool> m_queuedPending{ false };
    // Bumped by each queued update: the hash changes with the content, so a
    // pool that keeps its image while its frame hashes the same redraws.
    std::atomic<uint32_t> m_contentVersion{ 0 };
    std::atomic<uint16_t> m_flags{ 0 };
};

using TexturePtr = std::shared_ptr<Texture>;
