#pragma once

#include "app/stdext/spinlock.h"
#include "app/util/color.h"
#include "app/util/point.h"
#include "app/util/rect.h"
#include "game/map/minimap/minimapblock.h"
#include "game/base/position.h"

#include <boost/unordered/unordered_flat_map.hpp>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <tuple>
#include <vector>

// What the minimap reads of a map tile.
struct MinimapTileSource
{
    uint8_t color{ 255 };
    bool walkable{ true };
    bool pathable{ true };
    int groundSpeed{ 100 };
};

// A square to bring up to date and the tile it shows from then on.
struct MinimapSquareUpdate
{
    Position position;
    MinimapTile tile;
};

// What the player has seen, by floor, in blocks of 64 × 64 tiles. Only the
// processing thread changes it; path searches on workers read tiles through
// getTileCopy. Blocks are looked up, created and their tiles written under
// the spin lock, so a worker's copy never races an update.
class Minimap
{
public:
    static constexpr int RebuildsPerDraw = 16;
    static constexpr int64_t RebuildMillisPerDraw = 250;

    Minimap();

    void init();
    void clean();

    // What a square shows of the map tile read; tile null: the tile is gone
    // from the map.
    static MinimapTile tileFrom(const MinimapTileSource* tile)
    {
        if (!tile)
            return MinimapTile{ static_cast<uint8_t>(MinimapNotPathable | MinimapNotWalkable), 255, 10 };
        MinimapTile next{ MinimapSeen, tile->color, 10 };
        if (!tile->walkable)
            next.flags |= MinimapNotWalkable;
        if (!tile->pathable)
            next.flags |= MinimapNotPathable;
        const int speed = (std::max(tile->groundSpeed, 0) + 9) / 10;
        next.speed = static_cast<uint8_t>(std::min(speed, 255));
        return next;
    }

    // tile null: the tile is gone from the map.
    void updateTile(const Position& position, const MinimapTileSource* tile);
    // Stores each tile, in order, a few dozen under one hold of the lock.
    void updateTiles(std::span<const MinimapSquareUpdate> updates);
    const MinimapTile& getTile(const Position& position) const;
    std::tuple<MinimapBlockPtr, MinimapTile> getTileCopy(const Position& position) const;
    // Created when missing; the caller has tested the floor.
    MinimapBlock& getBlock(const Position& position);
    // Null when absent; processing thread.
    MinimapBlockPtr findBlock(const Position& position) const;

    void draw(const Rect& screenRect, const Position& camera, float scale, const Color& color);
    bool isRedrawRequested() const { return m_redrawRequested; }

    static Point getTileTopLeft(int x, int y, const Rect& screenRect, const Position& camera, float scale);
    static Point getTilePoint(const Position& position, const Rect& screenRect, const Position& camera, float scale);
    static Position getTilePosition(const Point& point, const Rect& screenRect, const Position& camera, float scale);
    static Rect getTileRect(const Position& position, const Rect& screenRect, const Position& camera, float scale);

    bool loadImage(const std::string& fileName, const Position& topLeft, float colorFactor);
    void saveImage(const std::string& fileName, const Rect& mapRect);
    bool loadKvmm(const std::string& fileName) { return load(fileName, false); }
    bool loadBaseKvmm(const std::string& fileName) { return load(fileName, true); }
    void saveKvmm(const std::string& fileName);

    // The time the per-draw rebuild budget is measured on, in milliseconds;
    // null restores the real clock.
    void setTimeSource(std::function<int64_t()> source);
    size_t getBlockCount(uint8_t floor) const;

private:
    using Floor = boost::unordered_flat_map<uint32_t, MinimapBlockPtr>;

    bool load(const std::string& fileName, bool base);
    bool hasFloor(int floor) const;
    // Under the lock.
    MinimapBlock& blockLocked(uint8_t floor, uint32_t key);
    // Whether the square lies on a floor and in the coordinates kept.
    bool holds(const Position& position) const;
    void storeLocked(const Position& position, const MinimapTile& next);

    std::vector<Floor> m_floors;
    // The block updated last: a map description goes square by square
    // through a block. Forgotten whenever the floors let blocks go.
    MinimapBlock* m_lastBlock{ nullptr };
    uint32_t m_lastKey{ 0 };
    uint8_t m_lastFloor{ 0 };
    stdext::spin_lock m_lock;
    bool m_redrawRequested{ false };
    std::function<int64_t()> m_timeSource;
};

extern Minimap g_minimap;
