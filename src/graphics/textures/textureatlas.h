#pragma once

#include "app/util/size.h"
#include "graphics/textures/atlasregion.h"
#include "graphics/painter/framebuffer.h"
#include "graphics/textures/texture.h"

#include <boost/unordered/unordered_flat_map.hpp>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// Copies small textures into a few large frame-buffer layers so a pool can
// batch draws of many images. Main thread only, except reading `ready`.
class TextureAtlas
{
public:
    static constexpr int MinMaxAtlasSize = 2048;

    struct FreeRect
    {
        int x, y, width, height, layer;
        bool operator<(const FreeRect& other) const;
    };

    // The size is capped by maxAtlasSize (raised to 2048 when below it).
    TextureAtlas(int type, int requestedSize, bool createLinearLayer, int maxAtlasSize = 8192);
    ~TextureAtlas();

    bool canAdd(const Texture& texture) const;
    void addTexture(const TexturePtr& texture);
    // Leaves a place of the other smoothness alone.
    void removeTexture(uint32_t textureId, bool smooth);
    void flush();
    void createNewLayer(bool smooth);
    std::string getStats() const;

    int getType() const { return m_type; }
    const Size& getSize() const { return m_size; }
    size_t getCachedCount() const { return m_regions.size(); }
    const AtlasRegion* findRegion(uint32_t textureId) const;
    const std::set<FreeRect>& getFreeRects(bool smooth) const { return m_groups[smooth ? 1 : 0].freeRects; }

private:
    struct Layer
    {
        std::unique_ptr<FrameBuffer> frameBuffer;
        std::vector<AtlasRegion*> pending;
    };
    struct SizeHash
    {
        size_t operator()(const std::pair<int, int>& s) const { return std::hash<int64_t>{}(int64_t{ s.first } << 32 | uint32_t(s.second)); }
    };
    struct Group
    {
        std::vector<Layer> layers;
        std::set<FreeRect> freeRects;
        std::map<int, std::set<FreeRect>> freeByArea;
        boost::unordered_flat_map<std::pair<int, int>, std::vector<std::unique_ptr<AtlasRegion>>, SizeHash> inactive;
    };

    void insertFree(Group& group, const FreeRect& rect);
    void place(const TexturePtr& texture, std::unique_ptr<AtlasRegion> region, Group& group);

    int m_type;
    Size m_size;
    Group m_groups[2];
    boost::unordered_flat_map<uint32_t, std::unique_ptr<AtlasRegion>> m_regions;
};

using TextureAtlasPtr = std::shared_ptr<TextureAtlas>;
