#pragma once

#include "app/core/scheduledevent.h"
#include "app/util/size.h"
#include "graphics/animatedtexture.h"
#include "graphics/matrix3.h"
#include "graphics/texture.h"

#include <boost/unordered/unordered_flat_map.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// Image files by name as shared textures: a cache keyed by resolved path,
// the animated textures it advances, idle collection, live reload and the
// texture matrices every texture's matrix index points into.
class TextureManager
{
public:
    static constexpr int64_t IdleMillis = 1'500'000;
    static constexpr int64_t AnimationStepMillis = 15;
    static constexpr int LiveReloadMillis = 1000;

    // The bytes of a finished download ("/downloads/<name>"), if any.
    using DownloadLookup = std::function<std::optional<std::string>(const std::string& name)>;
    void setDownloadLookup(DownloadLookup lookup);

    void init();
    void terminate();

    TexturePtr getTexture(const std::string& fileName, bool smooth = false);
    TexturePtr loadTexture(const uint8_t* data, size_t size);
    void preload(const std::string& fileName, bool smooth = false) { getTexture(fileName, smooth); }
    void clearCache();
    void liveReload();
    void poll();
    void collectGarbage();
    // One live-reload pass: textures whose file changed since they were read.
    void reloadChanged();

    uint16_t getMatrixIndex(const Size& size, bool upsideDown);
    const Matrix3* getMatrix(uint16_t index);

    const TexturePtr& getEmptyTexture() const { return m_emptyTexture; }
    const ScheduledEventPtr& getLiveReloadEvent() const { return m_liveReloadEvent; }
    size_t cacheSize();
    size_t animatedCount();
    bool isCached(const std::string& key);

private:
    void addAnimated(const AnimatedTexturePtr& texture);

    boost::unordered_flat_map<std::string, TexturePtr> m_cache;
    std::vector<AnimatedTexturePtr> m_animatedTextures;
    TexturePtr m_emptyTexture;
    ScheduledEventPtr m_liveReloadEvent;
    std::mutex m_mutex;

    // Taken last: setupSize reaches it while the lock above is held.
    boost::unordered_flat_map<uint64_t, uint16_t> m_matrixKeys;
    std::vector<std::unique_ptr<Matrix3>> m_matrices;
    std::mutex m_matrixMutex;

    int64_t m_lastAnimationPass{ 0 };
    DownloadLookup m_downloadLookup;
    std::mutex m_downloadMutex;
};

extern TextureManager g_textures;
