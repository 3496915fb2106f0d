#include "game/map/view/mapview.h"

#include "app/core/threadpool.h"
#include "game/base/gameconfig.h"
#include "game/map/view/lightview.h"
#include "game/map/core/map.h"
#include "game/map/core/tile.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr MapView::CollectRange EmptyRange{ UINT8_MAX, 0 };
constexpr int FarMoveTiles = 3;

void widen(MapView::CollectRange& range, uint8_t floor)
{
    range.top = std::min(range.top, floor);
    range.bottom = std::max(range.bottom, floor);
}

bool hasContent(const Tile& tile)
{
    return !tile.isEmpty() || !tile.getWalkingCreatures().empty() || !tile.getEffects().empty() || tile.hasAttachedEffects();
}

// Restarts the clock so that its fade runs backwards from where it is.
void reverse(Timer& clock, int fading)
{
    const int64_t elapsed = clock.ticksElapsed();
    clock.restart(static_cast<int>(std::max<int64_t>(fading - elapsed, 0)));
}

} // namespace

const MapView::FloorCache& MapView::getFloorCache(uint8_t floor) const
{
    static const FloorCache none;
    return floor < m_floors.size() ? m_floors[floor] : none;
}

float MapView::fadeProgress(uint8_t floor) const
{
    if (floor >= m_floors.size() || m_floorFading == 0)
        return 1.0f;
    return static_cast<float>(m_floors[floor].fadeClock.ticksElapsed()) / m_floorFading;
}

float MapView::fadeLevel(uint8_t floor, float progress) const
{
    return floor < m_firstFloor ? 1.0f - progress : progress;
}

void MapView::prepareFrame()
{
    if (m_tilesDirty)
        refreshVisibleTiles();
    if (isFading()) {
        const float progress = fadeProgress(m_firstFloor);
        if (progress >= 1.0f && !m_fadeFinished) {
            m_tilesDirty = true;
            m_fadeFinished = true;
        }
    }
    g_map.placeAttachedWidgets(*this);
}

void MapView::refreshVisibleTiles()
{
    const Position camera = m_placement.camera;
    if (!camera.isValid())
        return;
    const size_t floorCount = static_cast<size_t>(g_gameConfig.getMapMaxZ()) + 1;
    if (m_floors.size() != floorCount)
        m_floors.resize(floorCount);
    for (int z = m_cachedTop; z <= m_cachedBottom && z < static_cast<int>(floorCount); ++z) {
        m_floors[z].shades.clear();
        m_floors[z].tiles.clear();
    }

    const Position previous = m_refreshedCamera;
    const uint8_t old = m_firstFloor;
    refreshVisibleFloors();
    m_cachedBottom = camera.z;
    m_cachedTop = static_cast<uint8_t>(camera.z + 1);

    m_fadeFirst = m_firstFloor;
    if (m_floorViewMode == Kvc::AlwaysWithTransparency || isFading())
        m_fadeFirst = std::min(m_firstFloor, computeFirstFloor(false));

    const bool far = !previous.isValid() || previous.z != camera.z ||
                     std::hypot(camera.x - previous.x, camera.y - previous.y) >= FarMoveTiles;
    if (far) {
        m_fadingState = 0;
        for (int z = m_fadeFirst; z <= m_lastFloor; ++z)
            m_floors[z].fadeClock.restart(m_floorFading);
    } else if (old < m_firstFloor) {
        m_fadingState = 2;
        for (int z = old; z < m_firstFloor; ++z)
            reverse(m_floors[z].fadeClock, m_floorFading);
    } else if (m_firstFloor < old) {
        m_fadingState = 1;
        m_fadeFinished = false;
        for (int z = m_firstFloor; z < old; ++z)
            reverse(m_floors[z].fadeClock, m_floorFading);
    }

    if (m_highlightedTile) {
        m_highlightedTile->unselect();
        m_highlightedTile.reset();
    }

    m_skipCovered = m_largeView && !(isFading() && std::min(fadeProgress(m_firstFloor), 1.0f) != 1.0f);

    if (m_largeView) {
        collectInParallel();
    } else {
        CollectRange range = EmptyRange;
        collectTiles(0, m_drawDimension.width + m_drawDimension.height - 2, m_floors, range);
        widenCachedRange(range);
    }

    m_tilesDirty = false;
    m_coverDirty = false;
    if (m_drawHighlightTarget && m_mousePosition.isValid()) {
        if (TilePtr tile = m_shiftHeld ? getTopTile(m_mousePosition) : g_map.getTile(m_mousePosition)) {
            tile->select(m_shiftHeld ? TileSelectUse : TileSelectLook);
            m_highlightedTile = std::move(tile);
        }
    }
}

void MapView::widenCachedRange(const CollectRange& range)
{
    if (range.top > range.bottom)
        return;
    if (m_cachedTop > m_cachedBottom) {
        m_cachedTop = range.top;
        m_cachedBottom = range.bottom;
        return;
    }
    m_cachedTop = std::min(m_cachedTop, range.top);
    m_cachedBottom = std::max(m_cachedBottom, range.bottom);
}

void MapView::collectTiles(int first, int last, std::vector<FloorCache>& floors, CollectRange& range) const
{
    const Position camera = m_placement.camera;
    const int width = m_drawDimension.width;
    const int height = m_drawDimension.height;
    const int maxZ = g_gameConfig.getMapMaxZ();
    const bool shading = isDrawingLights();
    const bool transparency = m_floorViewMode == Kvc::AlwaysWithTransparency;
    // Worker tasks leave the neighbours' redraw marks to the join.
    const bool markRedraws = &floors == &m_floors;

    for (int z = m_lastFloor; z >= m_fadeFirst; --z) {
        FloorCache& floor = floors[z];
        const int d = camera.z - z;
        for (int k = first; k <= last; ++k) {
            int x = k < height ? 0 : k - height;
            int y = k < height ? k : height;
            for (; x < width && y >= 0; ++x, --y) {
                Position position(camera.x + x - m_centerOffset.x, camera.y + y - m_centerOffset.y, camera.z);
                const int coveredX = position.x + d;
                const int coveredY = position.y + d;
                if (coveredX >= 0 && coveredX <= 65535 && coveredY >= 0 && coveredY <= 65535 && z <= maxZ)
                    position = Position(coveredX, coveredY, static_cast<uint8_t>(z));

                const TilePtr& tile = g_map.tileAt(position);
                if (!tile || !hasContent(*tile))
                    continue;

                bool add = !m_skipCovered || !tile->isCompletelyCovered(m_firstFloor, m_coverDirty);
                if (!add && transparency)
                    add = position.z >= camera.z || !tile->isCovered(static_cast<int8_t>(m_firstFloor));
                if (add) {
                    floor.tiles.push_back(tile);
                    if (markRedraws)
                        tile->collectRedrawTiles();
                }
                if (shading && (tile->isFullyOpaque() || tile->hasLargeGround(false) || tile->hasFlag(HasFullGround)))
                    floor.shades.push_back(tile);
                if (add || !floor.shades.empty())
                    widen(range, static_cast<uint8_t>(z));
            }
        }
    }
}

void MapView::collectInParallel()
{
    const size_t taskCount = g_threadPool ? std::max<size_t>(g_threadPool->getThreadCount(), 1) : 1;
    const int diagonals = m_drawDimension.width + m_drawDimension.height - 1;
    const int perTask = static_cast<int>((diagonals + static_cast<int>(taskCount) - 1) / static_cast<int>(taskCount));

    m_workerFloors.resize(taskCount);
    m_workerRanges.assign(taskCount, EmptyRange);
    auto collectBlock = [this, perTask, diagonals](size_t i) {
        std::vector<FloorCache>& floors = m_workerFloors[i];
        floors.resize(m_floors.size());
        for (FloorCache& floor : floors) {
            floor.tiles.clear();
            floor.shades.clear();
        }
        const int first = static_cast<int>(i) * perTask;
        const int last = std::min(first + perTask, diagonals) - 1;
        if (first <= last)
            collectTiles(first, last, floors, m_workerRanges[i]);
    };
    if (g_threadPool) {
        g_threadPool->runUrgent(taskCount, collectBlock);
    } else {
        for (size_t i = 0; i < taskCount; ++i)
            collectBlock(i);
    }

    for (int z = m_lastFloor; z >= m_fadeFirst; --z) {
        FloorCache& floor = m_floors[z];
        floor.tiles.clear();
        floor.shades.clear();
        for (const std::vector<FloorCache>& floors : m_workerFloors) {
            floor.tiles.insert(floor.tiles.end(), floors[z].tiles.begin(), floors[z].tiles.end());
            floor.shades.insert(floor.shades.end(), floors[z].shades.begin(), floors[z].shades.end());
        }
        // In the single-threaded order, since later tiles undo the marks
        // earlier ones put on them.
        for (const TilePtr& tile : floor.tiles)
            tile->collectRedrawTiles();
    }
    for (const CollectRange& range : m_workerRanges)
        widenCachedRange(range);
}

void MapView::addTileWithText(const TilePtr& tile)
{
    if (!tile || std::find(m_tilesWithTexts.begin(), m_tilesWithTexts.end(), tile) != m_tilesWithTexts.end())
        return;
    m_tilesWithTexts.push_back(tile);
}

void MapView::removeTileWithText(const TilePtr& tile)
{
    const auto it = std::find(m_tilesWithTexts.begin(), m_tilesWithTexts.end(), tile);
    if (it != m_tilesWithTexts.end())
        m_tilesWithTexts.erase(it);
}
