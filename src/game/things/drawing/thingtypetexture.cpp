// Turning the sprites of one animation phase into one texture atlas.
#include "game/things/types/thingtype.h"

#include "app/core/clock.h"
#include "app/core/graphicalapplication.h"
#include "app/core/logger.h"
#include "app/core/threadpool.h"
#include "game/things/sprites/spritemanager.h"
#include "game/things/drawing/thingatlaslayout.h"
#include "game/things/drawing/thingdrawtarget.h"
#include "graphics/textures/image.h"
#include "graphics/textures/texture.h"
#include "net/gamehook.h"

#include <algorithm>

namespace {

constexpr int CreatureLayerSlots = 5;
const Color MaskColors[CreatureLayerSlots] = { Color::white, Color::red, Color::green, Color::blue, Color::yellow };

// Clears the type's loading flag however the build ends.
class LoadingRelease
{
public:
    explicit LoadingRelease(std::atomic<bool>& loading) : m_loading(loading) {}
    ~LoadingRelease() { m_loading.store(false, std::memory_order_release); }
    LoadingRelease(const LoadingRelease&) = delete;
    LoadingRelease& operator=(const LoadingRelease&) = delete;

private:
    std::atomic<bool>& m_loading;
};

const TextureData& emptyEntry()
{
    static const TextureData empty;
    return empty;
}

TextureCell measureCell(const Image& atlas, const Point& origin, const Size& cellPixels)
{
    TextureCell cell;
    cell.cellRect = Rect(origin, cellPixels);
    int left = cell.cellRect.right();
    int top = cell.cellRect.bottom();
    int right = origin.x;
    int bottom = origin.y;
    if (atlas.getBpp() == 4) {
        const int x0 = std::max(origin.x, 0);
        const int y0 = std::max(origin.y, 0);
        const int x1 = std::min(cell.cellRect.right(), atlas.getWidth() - 1);
        const int y1 = std::min(cell.cellRect.bottom(), atlas.getHeight() - 1);
        const uint8_t* pixels = atlas.getPixels().data();
        for (int y = y0; y <= y1; ++y) {
            const uint8_t* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(atlas.getWidth()) * 4;
            for (int x = x0; x <= x1; ++x) {
                if (row[static_cast<size_t>(x) * 4 + 3] == 0)
                    continue;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    cell.opaqueRect = Rect::fromCorners(left, top, right, bottom);
    cell.opaqueOffset = Point(left - origin.x, top - origin.y);
    return cell;
}

}

const TextureData& ThingType::getTexture(int phase)
{
    if (m_null)
        return emptyEntry();
    m_textures.markUsed(g_clock.millis());
    if (phase < 0 || static_cast<size_t>(phase) >= m_textures.size())
        return emptyEntry();
    TextureData& entry = m_textures[static_cast<size_t>(phase)];
    if (entry.texture.peek())
        return entry;

    bool idle = false;
    if (!m_loading.compare_exchange_strong(idle, true, std::memory_order_acq_rel))
        return emptyEntry();

    const bool foregroundSheets = SpriteManager::usesSheets() && ThingDrawTarget::current().currentType() == DrawPoolForeground;
    // A type nobody owns cannot travel to a worker.
    const auto self = share();
    if (foregroundSheets || !g_app.isLoadingAsyncTexture() || !self || !g_threadPool) {
        LoadingRelease release(m_loading);
        buildTexture(phase);
        return entry;
    }
    g_threadPool->detach([self] {
        LoadingRelease release(self->m_loading);
        for (size_t p = 0; p < self->m_textures.size(); ++p)
            self->buildTexture(static_cast<int>(p));
    });
    return emptyEntry();
}

bool ThingType::hasDrawableSize()
{
    const int spriteSize = g_gameHook.getSpriteSize();
    if (m_size.width >= 1 && m_size.height >= 1 && m_size.width <= spriteSize && m_size.height <= spriteSize)
        return true;
    if (!m_sizeReported.exchange(true))
        g_logger.error("Thing {} ({}) of size {}x{} has no texture: a side must be 1 to {} tiles", m_id,
                       thingCategoryName(m_category), m_size.width, m_size.height, spriteSize);
    return false;
}

void ThingType::buildTexture(int phase)
{
    if (phase < 0 || static_cast<size_t>(phase) >= m_textures.size())
        return;
    TextureData& entry = m_textures[static_cast<size_t>(phase)];
    if (entry.texture.load() || !hasDrawableSize())
        return;

    const int spriteSize = g_gameHook.getSpriteSize();
    const bool creatureMask = m_category == ThingCategoryCreature && m_layers > 1;
    const size_t slots = creatureMask ? CreatureLayerSlots : 1;
    const size_t cellCount = size_t{ m_numPatternX } * slots * m_numPatternY * m_numPatternZ;
    const ThingAtlasLayout layout(m_size, cellCount, spriteSize);
    std::vector<Point> origins(cellCount);
    for (size_t i = 0; i < cellCount; ++i)
        origins[i] = layout.cellOrigin(i);

    ImagePtr atlas;
    bool transparent = false;
    if (phase == 0 && !getCustomImage().empty()) {
        atlas = Image::load(getCustomImage());
        if (!atlas)
            return;
        transparent = atlas->hasTransparentPixel();
    } else {
        atlas = std::make_shared<Image>(layout.getPixelSize());
        if (!paintSprites(*atlas, phase, origins, transparent))
            return;
    }

    // Written once: a draw that still holds an older texture reads them.
    if (entry.cells.size() != cellCount) {
        const Size cellPixels = m_size * spriteSize;
        std::vector<TextureCell> cells(cellCount);
        for (size_t i = 0; i < cellCount; ++i)
            cells[i] = measureCell(*atlas, origins[i], cellPixels);
        entry.cells = std::move(cells);
    }

    if (getOpacity() < 1.0f)
        transparent = true;
    atlas->setTransparentPixel(transparent);
    int8_t unknown = -1;
    m_opaque.compare_exchange_strong(unknown, transparent ? 0 : 1, std::memory_order_relaxed);

    auto texture = std::make_shared<Texture>(atlas, true, false);
    texture->applyParameters();
    entry.texture.store(std::move(texture));
}

bool ThingType::paintSprites(Image& atlas, int phase, const std::vector<Point>& origins, bool& transparent)
{
    const bool sheets = SpriteManager::usesSheets();
    const bool creatureMask = m_category == ThingCategoryCreature && m_layers > 1;
    const size_t slots = creatureMask ? CreatureLayerSlots : m_layers;
    const int spriteSize = g_gameHook.getSpriteSize();
    const size_t width = static_cast<size_t>(m_size.width);
    const size_t height = static_cast<size_t>(m_size.height);
    const size_t px = m_numPatternX;
    const size_t py = m_numPatternY;
    const size_t pz = m_numPatternZ;
    const size_t p = static_cast<size_t>(phase) % std::max<size_t>(m_animationPhases, 1);

    auto fetch = [&](size_t index, bool& loading) -> ImagePtr {
        // An index past the list is a missing sprite.
        return index < m_spriteCount ? g_sprites.getSpriteImage(m_spriteIds[index], loading) : nullptr;
    };
    // A tile w, h tiles from the cell's bottom-right corner.
    auto tileAt = [&](const Point& origin, size_t w, size_t h) {
        return Point(origin.x + static_cast<int>(width - w - 1) * spriteSize, origin.y + static_cast<int>(height - h - 1) * spriteSize);
    };

    for (size_t z = 0; z < pz; ++z) {
        for (size_t y = 0; y < py; ++y) {
            for (size_t x = 0; x < px; ++x) {
                for (size_t l = 0; l < slots; ++l) {
                    const size_t slot = creatureMask ? l : 0;
                    const Point& origin = origins[((z + slot * pz) * py + y) * px + x];
                    const size_t frame = (((z + p * pz) * py + y) * px + x) * m_layers + (creatureMask && l > 0 ? 1 : l);
                    auto paint = [&](const ImagePtr& image, const Point& at) {
                        if (creatureMask && l > 0)
                            image->recolorMask(MaskColors[l], Color::white, Color::alpha);
                        atlas.blit(at, image);
                    };

                    if (sheets) {
                        bool loading = false;
                        const ImagePtr image = fetch(frame, loading);
                        if (loading)
                            return false;
                        if (!image) {
                            g_logger.error("Failed to fetch sprite id {} for thing {} ({}, {}), layer {}, pattern {}x{}x{}, frame {}",
                                           frame < m_spriteCount ? m_spriteIds[frame] : 0, getName(), m_id,
                                           thingCategoryName(m_category), l, x, y, z, phase);
                            return false;
                        }
                        transparent = transparent || image->hasTransparentPixel();
                        // One image for the whole cell, its bottom-right on the cell's.
                        const int tilesWide = image->getWidth() / spriteSize;
                        const int tilesHigh = image->getHeight() / spriteSize;
                        paint(image, Point(origin.x + (m_size.width - tilesWide) * spriteSize, origin.y + (m_size.height - tilesHigh) * spriteSize));
                        continue;
                    }

                    for (size_t h = 0; h < height; ++h) {
                        for (size_t w = 0; w < width; ++w) {
                            bool loading = false;
                            const ImagePtr image = fetch((frame * height + h) * width + w, loading);
                            if (loading)
                                return false;
                            if (!image)
                                continue;
                            if (h == 0 && w == 0 && image->hasTransparentPixel())
                                transparent = true;
                            paint(image, tileAt(origin, w, h));
                        }
                    }
                }
            }
        }
    }
    return true;
}
