#include "game/map/minimap/minimap.h"

#include "app/core/clock.h"
#include "app/core/logger.h"
#include "app/stdext/exception.h"
#include "game/base/gameconfig.h"
#include "game/map/minimap/clipscope.h"
#include "game/map/minimap/kvmmfile.h"
#include "graphics/drawpool/drawpoolmanager.h"
#include "graphics/textures/image.h"
#include "resources/resourcemanager.h"


#include <algorithm>
#include <cmath>
#include <exception>
#include <mutex>

Minimap g_minimap;

namespace {

const MinimapTile DefaultTile{};
constexpr uint8_t WaterColor = 40; // "#3300cc"

bool coordinatesInRange(int x, int y)
{
    return x >= 0 && x <= 65535 && y >= 0 && y <= 65535;
}

struct Grid
{
    int tilesWide;
    int tilesHigh;
    int left;
    int top;
    int offsetX;
    int offsetY;
};

// The tile grid centred in the rect around the camera.
Grid gridOf(const Rect& rect, const Position& camera, float scale)
{
    Grid g{};
    g.tilesWide = static_cast<int>(std::floor(rect.width() / scale));
    g.tilesHigh = static_cast<int>(std::ceil(rect.height() / scale));
    g.left = camera.x - (g.tilesWide - 1) / 2;
    g.top = camera.y - (g.tilesHigh - 1) / 2;
    g.offsetX = static_cast<int>(std::floor((std::floor(g.tilesWide * scale) - rect.width()) * 0.5));
    g.offsetY = static_cast<int>(std::floor((std::floor(g.tilesHigh * scale) - rect.height()) * 0.5));
    return g;
}

// Screen coordinates that a 32-bit rect can hold; beyond them a block is skipped.
bool screenRange(double value)
{
    return value > -1e9 && value < 1e9;
}

int floorDiv64(int value)
{
    return value >= 0 ? value / 64 * 64 : -((-value + 63) / 64 * 64);
}

} // namespace

Minimap::Minimap()
{
    // The floors of the default configuration, until init reads max-z.
    m_floors.resize(static_cast<size_t>(GameConfig().getMapMaxZ()) + 1);
    setTimeSource(nullptr);
}

void Minimap::setTimeSource(std::function<int64_t()> source)
{
    m_timeSource = source ? std::move(source) : [] { return stdext::millis(); };
}

void Minimap::init()
{
    std::lock_guard guard(m_lock);
    m_lastBlock = nullptr;
    m_floors.assign(static_cast<size_t>(g_gameConfig.getMapMaxZ()) + 1, Floor());
}

void Minimap::clean()
{
    std::lock_guard guard(m_lock);
    m_lastBlock = nullptr;
    for (Floor& floor : m_floors)
        floor.clear();
}

bool Minimap::hasFloor(int floor) const
{
    return floor >= 0 && floor <= g_gameConfig.getMapMaxZ() && static_cast<size_t>(floor) < m_floors.size();
}

MinimapBlock& Minimap::blockLocked(uint8_t floor, uint32_t key)
{
    if (m_lastBlock && m_lastFloor == floor && m_lastKey == key)
        return *m_lastBlock;
    MinimapBlockPtr& block = m_floors[floor][key];
    if (!block)
        block = std::make_shared<MinimapBlock>();
    m_lastBlock = block.get();
    m_lastKey = key;
    m_lastFloor = floor;
    return *block;
}

MinimapBlock& Minimap::getBlock(const Position& position)
{
    std::lock_guard guard(m_lock);
    return blockLocked(position.z, MinimapBlock::keyOf(position.x, position.y));
}

MinimapBlockPtr Minimap::findBlock(const Position& position) const
{
    if (!hasFloor(position.z) || !coordinatesInRange(position.x, position.y))
        return nullptr;
    const Floor& floor = m_floors[position.z];
    const auto it = floor.find(MinimapBlock::keyOf(position.x, position.y));
    return it == floor.end() ? nullptr : it->second;
}

bool Minimap::holds(const Position& position) const
{
    return hasFloor(position.z) && coordinatesInRange(position.x, position.y);
}

void Minimap::storeLocked(const Position& position, const MinimapTile& next)
{
    MinimapBlock& block = blockLocked(position.z, MinimapBlock::keyOf(position.x, position.y));
    if (block.setTile(MinimapBlock::indexOf(position.x, position.y), next))
        block.setNeedsRebuild();
    block.setWasChanged();
}

void Minimap::updateTile(const Position& position, const MinimapTileSource* tile)
{
    if (!holds(position))
        return;
    const MinimapTile next = tileFrom(tile);
    std::lock_guard guard(m_lock);
    storeLocked(position, next);
}

// Flattened: a description hands over thousands of squares, each a few
// tests and a store once inline.
[[gnu::flatten]] void Minimap::updateTiles(std::span<const MinimapSquareUpdate> updates)
{
    // A few dozen squares a hold: a worker's copy waits no longer than that.
    constexpr size_t SquaresPerHold = 64;
    // No script runs here: the floors kept are those of the whole batch.
    const size_t floors = std::min<size_t>(m_floors.size(), static_cast<size_t>(g_gameConfig.getMapMaxZ()) + 1);
    for (size_t first = 0; first < updates.size(); first += SquaresPerHold) {
        std::lock_guard guard(m_lock);
        for (const MinimapSquareUpdate& update : updates.subspan(first, std::min(SquaresPerHold, updates.size() - first))) {
            const Position& position = update.position;
            if (position.z < floors && coordinatesInRange(position.x, position.y))
                storeLocked(position, update.tile);
        }
    }
}

const MinimapTile& Minimap::getTile(const Position& position) const
{
    const MinimapBlockPtr block = findBlock(position);
    return block ? block->getTile(MinimapBlock::indexOf(position.x, position.y)) : DefaultTile;
}

std::tuple<MinimapBlockPtr, MinimapTile> Minimap::getTileCopy(const Position& position) const
{
    if (!coordinatesInRange(position.x, position.y))
        return { nullptr, DefaultTile };
    std::lock_guard guard(m_lock);
    if (static_cast<size_t>(position.z) >= m_floors.size())
        return { nullptr, DefaultTile };
    const Floor& floor = m_floors[position.z];
    const auto it = floor.find(MinimapBlock::keyOf(position.x, position.y));
    if (it == floor.end())
        return { nullptr, DefaultTile };
    return { it->second, it->second->getTile(MinimapBlock::indexOf(position.x, position.y)) };
}

size_t Minimap::getBlockCount(uint8_t floor) const
{
    std::lock_guard guard(m_lock);
    return floor < m_floors.size() ? m_floors[floor].size() : 0;
}

void Minimap::draw(const Rect& screenRect, const Position& camera, float scale, const Color& color)
{
    if (!screenRect.isValid())
        return;
    const ClipScope clip(screenRect);
    if (!clip.pool())
        return;
    g_drawPool.addFilledRect(screenRect, color);

    m_redrawRequested = false;
    const bool drawable = 64 * scale > 1 && std::isfinite(scale) && camera.x >= 0 && camera.x <= 65534 && camera.y >= 0 &&
                          camera.y <= 65534 && hasFloor(camera.z);
    if (!drawable)
        return;

    const Grid g = gridOf(screenRect, camera, scale);
    const double blockPixels = 64.0 * scale;
    const int blockSize = static_cast<int>(blockPixels);
    const Floor& floor = m_floors[camera.z];
    const int64_t started = m_timeSource();
    int rebuilt = 0;

    const auto screenY = [&](int y) { return screenRect.y1 + std::floor((y - g.top) * static_cast<double>(scale)) - g.offsetY; };
    const auto screenX = [&](int x) { return screenRect.x1 + std::floor((x - g.left) * static_cast<double>(scale)) - g.offsetX; };
    for (int blockY = floorDiv64(g.top); blockY <= 65535 && screenY(blockY) < screenRect.y2; blockY += 64) {
        const double sy = screenY(blockY);
        if (blockY < 0 || !screenRange(sy))
            continue;
        for (int blockX = floorDiv64(g.left); blockX <= 65535 && screenX(blockX) < screenRect.x2; blockX += 64) {
            const double sx = screenX(blockX);
            if (blockX < 0 || !screenRange(sx))
                continue;
            const auto it = floor.find(MinimapBlock::keyOf(blockX, blockY));
            if (it == floor.end())
                continue;
            MinimapBlock& block = *it->second;
            if (block.needsRebuild()) {
                if (rebuilt == 0 || (rebuilt < RebuildsPerDraw && m_timeSource() - started <= RebuildMillisPerDraw)) {
                    block.rebuild();
                    ++rebuilt;
                } else {
                    m_redrawRequested = true;
                }
            }
            if (block.getTexture())
                g_drawPool.addTexturedRect(Rect(static_cast<int>(sx), static_cast<int>(sy), blockSize, blockSize), block.getTexture(),
                                           Rect(0, 0, 64, 64), Color::white);
        }
    }
}

Point Minimap::getTileTopLeft(int x, int y, const Rect& screenRect, const Position& camera, float scale)
{
    const Grid g = gridOf(screenRect, camera, scale);
    return { screenRect.x1 + static_cast<int>(std::floor((x - g.left) * scale)) - g.offsetX,
             screenRect.y1 + static_cast<int>(std::floor((y - g.top) * scale)) - g.offsetY };
}

Point Minimap::getTilePoint(const Position& position, const Rect& screenRect, const Position& camera, float scale)
{
    if (!screenRect.isValid() || position.z != camera.z || !(scale > 0))
        return { -1, -1 };
    const int half = static_cast<int>(std::floor(std::floor(scale) * 0.5));
    return getTileTopLeft(position.x, position.y, screenRect, camera, scale) + Point(half, half);
}

Position Minimap::getTilePosition(const Point& point, const Rect& screenRect, const Position& camera, float scale)
{
    if (!screenRect.isValid() || !(scale > 0))
        return {};
    const Grid g = gridOf(screenRect, camera, scale);
    return { g.left + static_cast<int>(std::floor((point.x - screenRect.x1 + g.offsetX) / scale)),
             g.top + static_cast<int>(std::floor((point.y - screenRect.y1 + g.offsetY) / scale)), camera.z };
}

Rect Minimap::getTileRect(const Position& position, const Rect& screenRect, const Position& camera, float scale)
{
    if (!screenRect.isValid() || position.z != camera.z || !(scale > 0))
        return Rect::fromCorners(0, 0, -1, -1);
    const Point centre = getTilePoint(position, screenRect, camera, scale);
    const int side = static_cast<int>(std::floor(g_gameConfig.getSpriteSize() * scale)) - 1;
    const Point topLeft = centre - Point(side / 2, side / 2);
    return Rect::fromCorners(topLeft.x, topLeft.y, topLeft.x + side, topLeft.y + side);
}

bool Minimap::loadImage(const std::string& fileName, const Position& topLeft, float colorFactor)
{
    if (!(colorFactor > 0.01f) || !std::isfinite(colorFactor))
        colorFactor = 1.0f;
    // The floors table has max-z + 1 entries: a floor above it is refused.
    if (!hasFloor(topLeft.z))
        return false;
    const ImagePtr image = Image::load(fileName);
    if (!image)
        return false;
    if (image->getBpp() != 4)
        return false;

    try {
        const auto index = [colorFactor](uint8_t channel) {
            const double value = std::floor(channel / 255.0 * colorFactor * 255.0);
            return static_cast<int>(std::fmod(value, 256.0)) / 51;
        };
        const std::vector<uint8_t>& pixels = image->getPixels();
        const int width = image->getWidth();
        const int height = image->getHeight();
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
                const int color = index(p[2]) + index(p[1]) * 6 + index(p[0]) * 36;
                if (color == WaterColor || p[3] == 0)
                    continue;
                const int64_t tx = static_cast<int64_t>(topLeft.x) + x;
                const int64_t ty = static_cast<int64_t>(topLeft.y) + y;
                if (tx < 0 || tx > 65535 || ty < 0 || ty > 65535)
                    continue;
                const int ix = static_cast<int>(tx);
                const int iy = static_cast<int>(ty);
                std::lock_guard guard(m_lock);
                MinimapBlock& block = blockLocked(topLeft.z, MinimapBlock::keyOf(ix, iy));
                const int at = MinimapBlock::indexOf(ix, iy);
                if (block.getTile(at).hasFlag(MinimapSeen))
                    continue;
                MinimapTile painted = block.getTile(at);
                painted.color = static_cast<uint8_t>(color);
                painted.flags = 0;
                block.setTile(at, painted);
                block.setNeedsRebuild();
            }
        }
    } catch (const std::exception& e) {
        g_logger.error("Failed to load KVMM minimap: {}", e.what());
        return false;
    }
    return true;
}

void Minimap::saveImage(const std::string& /*fileName*/, const Rect& /*mapRect*/) {}

bool Minimap::load(const std::string& fileName, bool base)
{
    try {
        const std::string bytes = g_resources.readFileContents(fileName);
        KvmmFile file(bytes);
        KvmmFile::Record record;
        MinimapBlock::Tiles tiles;
        while (file.next(record)) {
            if (!hasFloor(record.floor))
                break;
            if (!KvmmFile::inflate(record.compressed, tiles))
                break;
            std::lock_guard guard(m_lock);
            MinimapBlock& block = blockLocked(record.floor, MinimapBlock::keyOf(record.x, record.y));
            for (int i = 0; i < MinimapBlock::TileCount; ++i) {
                MinimapTile tile = tiles[i];
                if (base) {
                    if (!(tile == DefaultTile))
                        tile.flags |= MinimapStatic;
                } else if (tile.hasFlag(MinimapStatic)) {
                    continue;
                }
                block.setTile(i, tile);
            }
            block.setNeedsRebuild();
            if (!base)
                block.setWasChanged();
        }
    } catch (const std::exception& e) {
        g_logger.error("Failed to load KVMM minimap: {}", e.what());
        return false;
    }
    return true;
}

void Minimap::saveKvmm(const std::string& fileName)
{
    // The whole file is built first, so a failure before the write leaves the old one.
    try {
        std::string out = KvmmFile::header();
        for (size_t z = 0; z < m_floors.size() && z <= g_gameConfig.getMapMaxZ(); ++z) {
            for (const auto& [key, block] : m_floors[z]) {
                if (block->wasChanged())
                    KvmmFile::appendRecord(out, MinimapBlock::keyLeft(key), MinimapBlock::keyTop(key), static_cast<uint8_t>(z),
                                           block->tiles());
            }
        }
        KvmmFile::appendEnd(out);
        if (!g_resources.writeFileContents(fileName, out))
            throw stdext::exception("unable to write file '{}'", fileName);
    } catch (const std::exception& e) {
        g_logger.error("Failed to save KVMM minimap: {}", e.what());
    }
}
