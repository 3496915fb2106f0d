#include "graphics/textures/textureatlas.h"

#include "app/stdext/format.h"
#include "graphics/painter/painter.h"

#include <GL/glew.h>

#include <algorithm>

bool TextureAtlas::FreeRect::operator<(const FreeRect& other) const
{
    const int64_t area = int64_t{ width } * height;
    const int64_t otherArea = int64_t{ other.width } * other.height;
    if (layer != other.layer)
        return layer < other.layer;
    if (area != otherArea)
        return area < otherArea;
    if (y != other.y)
        return y < other.y;
    return x < other.x;
}

TextureAtlas::TextureAtlas(int type, int requestedSize, bool createLinearLayer, int maxAtlasSize) : m_type(type)
{
    const int side = std::min(requestedSize, std::max(maxAtlasSize, MinMaxAtlasSize));
    m_size = Size(side, side);
    createNewLayer(false);
    if (createLinearLayer)
        createNewLayer(true);
}

TextureAtlas::~TextureAtlas() = default;

void TextureAtlas::insertFree(Group& group, const FreeRect& rect)
{
    group.freeRects.insert(rect);
    group.freeByArea[rect.width * rect.height].insert(rect);
}

void TextureAtlas::createNewLayer(bool smooth)
{
    Group& group = m_groups[smooth ? 1 : 0];
    // The layer's frame buffer is made at its first flush, on the GL thread.
    group.layers.push_back(Layer{});
    insertFree(group, { 0, 0, m_size.width, m_size.height, static_cast<int>(group.layers.size() - 1) });
}

bool TextureAtlas::canAdd(const Texture& texture) const
{
    const int pad = texture.isSmooth() ? 4 : 0;
    const Size size = texture.getSize();
    const int64_t w = int64_t{ size.width } + pad;
    const int64_t h = int64_t{ size.height } + pad;
    if (w <= 0 || h <= 0 || w > m_size.width || h > m_size.height || w < 8 || h < 8)
        return false;
    const auto limit = static_cast<int64_t>(static_cast<float>(int64_t{ m_size.width } * m_size.height) * 0.35f);
    return w * h <= limit;
}

void TextureAtlas::place(const TexturePtr& texture, std::unique_ptr<AtlasRegion> region, Group& group)
{
    AtlasRegion* raw = region.get();
    group.layers[static_cast<size_t>(raw->layer)].pending.push_back(raw);
    texture->setAtlasRegion(m_type, raw);
    m_regions[raw->textureId] = std::move(region);
}

void TextureAtlas::addTexture(const TexturePtr& texture)
{
    if (!texture || !canAdd(*texture))
        return;
    // Placed before under another smoothness: the old place goes first.
    if (const auto it = m_regions.find(texture->getId()); it != m_regions.end())
        removeTexture(texture->getId(), it->second->smooth);
    const bool smooth = texture->isSmooth();
    Group& group = m_groups[smooth ? 1 : 0];
    const Size size = texture->getSize();
    const int pad = smooth ? 4 : 0;

    if (const auto it = group.inactive.find({ size.width, size.height }); it != group.inactive.end() && !it->second.empty()) {
        std::unique_ptr<AtlasRegion> region = std::move(it->second.back());
        it->second.pop_back();
        if (it->second.empty())
            group.inactive.erase(it);
        region->textureId = texture->getId();
        region->transformIndex = texture->getMatrixIndex();
        place(texture, std::move(region), group);
        return;
    }

    const int needW = size.width + pad;
    const int needH = size.height + pad;
    while (true) {
        for (auto area = group.freeByArea.lower_bound(needW * needH); area != group.freeByArea.end(); ++area) {
            for (const FreeRect& free : area->second) {
                if (free.width < needW || free.height < needH)
                    continue;
                const FreeRect rect = free;
                area->second.erase(rect);
                if (area->second.empty())
                    group.freeByArea.erase(area);
                group.freeRects.erase(rect);
                if (rect.width - needW > 0)
                    insertFree(group, { rect.x + needW, rect.y, rect.width - needW, needH, rect.layer });
                if (rect.height - needH > 0)
                    insertFree(group, { rect.x, rect.y + needH, needW, rect.height - needH, rect.layer });
                if (rect.width - needW > 0 && rect.height - needH > 0)
                    insertFree(group, { rect.x + needW, rect.y + needH, rect.width - needW, rect.height - needH, rect.layer });

                auto region = std::make_unique<AtlasRegion>();
                region->textureId = texture->getId();
                region->x = static_cast<int16_t>(rect.x + pad / 2);
                region->y = static_cast<int16_t>(rect.y + pad / 2);
                region->layer = static_cast<int8_t>(rect.layer);
                region->width = static_cast<int16_t>(size.width);
                region->height = static_cast<int16_t>(size.height);
                region->transformIndex = texture->getMatrixIndex();
                region->smooth = smooth;
                place(texture, std::move(region), group);
                return;
            }
        }
        createNewLayer(smooth);
    }
}

void TextureAtlas::removeTexture(uint32_t textureId, bool smooth)
{
    const auto it = m_regions.find(textureId);
    // A removal queued by a smoothness change may come after the texture was
    // placed anew under the other smoothness: that place stays.
    if (it == m_regions.end() || it->second->smooth != smooth)
        return;
    std::unique_ptr<AtlasRegion> region = std::move(it->second);
    m_regions.erase(it);
    region->ready.exchange(false);
    // Its x, y and layer only mean something in the group it came from.
    Group& group = m_groups[region->smooth ? 1 : 0];
    // A region still waiting for its copy must not be copied any more.
    for (Layer& layer : group.layers)
        std::erase(layer.pending, region.get());
    group.inactive[{ region->width, region->height }].push_back(std::move(region));
}

const AtlasRegion* TextureAtlas::findRegion(uint32_t textureId) const
{
    const auto it = m_regions.find(textureId);
    return it == m_regions.end() ? nullptr : it->second.get();
}

void TextureAtlas::flush()
{
    static CoordsBuffer quad;
    for (int g = 0; g < 2; ++g) {
        const bool smooth = g == 1;
        for (Layer& layer : m_groups[g].layers) {
            if (layer.pending.empty())
                continue;
            if (!layer.frameBuffer) {
                layer.frameBuffer = std::make_unique<FrameBuffer>();
                layer.frameBuffer->setSmooth(smooth);
                layer.frameBuffer->setResetPainterOnBind(true);
                layer.frameBuffer->setClearOnBind(false);
                layer.frameBuffer->resize(m_size);
                layer.frameBuffer->bind();
                g_painter->clear(Color(0u));
                layer.frameBuffer->release();
            }
            Texture* atlasTexture = layer.frameBuffer->getTexture().get();
            layer.frameBuffer->bind();
            glDisable(GL_BLEND);
            g_painter->setColor(Color(0xFFFFFFFFu));
            for (AtlasRegion* region : layer.pending) {
                const int x = region->x;
                const int y = region->y;
                const int w = region->width;
                const int h = region->height;
                g_painter->setTexture(region->textureId, region->transformIndex);
                if (smooth) {
                    g_painter->clearRect(Color(0u), Rect::fromCorners(x - 2, y - 2, x + w + 1, y + h + 1));
                    g_painter->setClipRect(Rect());
                    quad.clear();
                    quad.vertexArray().addQuad(static_cast<float>(x - 2), static_cast<float>(y - 2), static_cast<float>(x + w + 2),
                                               static_cast<float>(y + h + 2));
                    quad.textureCoordArray().addQuad(-2, -2, static_cast<float>(w + 2), static_cast<float>(h + 2));
                    g_painter->drawCoords(quad, Painter::TriangleStrip);
                } else {
                    g_painter->clearRect(Color(0u), Rect(x, y, w, h));
                    g_painter->setClipRect(Rect());
                }
                quad.clear();
                quad.vertexArray().addQuad(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + w),
                                           static_cast<float>(y + h));
                quad.textureCoordArray().addQuad(0, 0, static_cast<float>(w), static_cast<float>(h));
                g_painter->drawCoords(quad, Painter::TriangleStrip);
                region->atlasTexture = atlasTexture;
                region->ready.store(true, std::memory_order_release);
            }
            glEnable(GL_BLEND);
            layer.pending.clear();
            layer.frameBuffer->release();
        }
    }
}

std::string TextureAtlas::getStats() const
{
    std::string text = stdext::format("size={}x{} cached={}", m_size.width, m_size.height, m_regions.size());
    static constexpr const char* Names[2] = { "nearest", "linear" };
    for (int g = 0; g < 2; ++g) {
        const Group& group = m_groups[g];
        size_t pending = 0;
        for (const Layer& layer : group.layers)
            pending += layer.pending.size();
        text += stdext::format(" | {}:layers={} textures={} free={} inactive={}", Names[g], group.layers.size(), pending,
                               group.freeRects.size(), group.inactive.size());
    }
    return text;
}
