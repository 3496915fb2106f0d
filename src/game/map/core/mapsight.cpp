#include "game/map/core/map.h"

#include "game/map/minimap/minimap.h"
#include "game/map/core/tile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

int sign(int64_t value)
{
    return (value > 0) - (value < 0);
}

// Squares outside 0..65534 hold no tile; the margin keeps the walk's first
// steps into that range as they would be from the far end.
constexpr int64_t FirstSquare = -2;
constexpr int64_t LastSquare = 65536;

// How far along start..target (0..1) the line reaches the map's squares; above
// 1 when it never does.
double entryAlong(int64_t from, int64_t to)
{
    if (from >= FirstSquare && from <= LastSquare)
        return 0;
    const int64_t edge = from < FirstSquare ? FirstSquare : LastSquare;
    if ((from < FirstSquare && to < FirstSquare) || (from > LastSquare && to > LastSquare))
        return 2;
    return static_cast<double>(edge - from) / static_cast<double>(to - from);
}

// The square of the line at that fraction, kept between both ends so the walk
// still meets the target's row and column.
int32_t squareAlong(int32_t from, int32_t to, double along)
{
    const double at = std::round(static_cast<double>(from) + along * (static_cast<double>(to) - from));
    return static_cast<int32_t>(std::clamp(at, static_cast<double>(std::min(from, to)), static_cast<double>(std::max(from, to))));
}

bool leftTheMap(int64_t at, int direction)
{
    return (at < 0 && direction <= 0) || (at > 65534 && direction >= 0);
}

} // namespace

bool Map::isSightClear(const Position& from, const Position& to) const
{
    if (from == to)
        return true;
    const Position& start = from.z <= to.z ? from : to;
    const Position& target = from.z <= to.z ? to : from;

    const int mx = sign(int64_t{ target.x } - start.x);
    const int my = sign(int64_t{ target.y } - start.y);
    // The line through both tiles: A·x + B·y + K = 0.
    const int64_t a = int64_t{ target.y } - start.y;
    const int64_t b = int64_t{ start.x } - target.x;
    const int64_t k = -(a * target.x + b * target.y);

    // Squares away from the map hold nothing: the walk starts where the line
    // reaches the map and ends once it has left it.
    Position step = start;
    const double along = std::max(entryAlong(start.x, target.x), entryAlong(start.y, target.y));
    if (along > 1) {
        step.x = target.x;
        step.y = target.y;
    } else if (along > 0) {
        step.x = squareAlong(start.x, target.x, along);
        step.y = squareAlong(start.y, target.y, along);
    }
    while (step.x != target.x || step.y != target.y) {
        if (leftTheMap(step.x, mx) || leftTheMap(step.y, my))
            break;
        if (step.y == target.y) {
            step.x += mx;
        } else if (step.x == target.x) {
            step.y += my;
        } else {
            const int64_t h = std::llabs(a * (step.x + mx) + b * step.y + k);
            const int64_t v = std::llabs(a * step.x + b * (step.y + my) + k);
            const int64_t d = std::llabs(a * (step.x + mx) + b * (step.y + my) + k);
            if (h > std::min(v, d))
                step.y += my;
            if (step.y == target.y || v > std::min(h, d))
                step.x += mx;
        }
        const TilePtr& tile = tileAt(step);
        if (tile && !tile->isLookPossible())
            return false;
    }

    for (int z = start.z; z < target.z; ++z) {
        const TilePtr& tile = tileAt(Position(target.x, target.y, static_cast<uint8_t>(z)));
        if (tile && !tile->isEmpty())
            return false;
    }
    return true;
}

bool Map::isCovered(const Position& position, bool& notFinal, uint8_t firstFloor) const
{
    Position above = position;
    while (above.coveredUp() && above.z >= firstFloor) {
        if (const TilePtr& tile = tileAt(above)) {
            if (tile->hasLoadingThing()) {
                notFinal = true;
                return false;
            }
            if (tile->isFullyOpaque())
                return true;
        }
        const TilePtr& diagonal = tileAt(Position(above.x + 1, above.y + 1, above.z));
        if (diagonal && diagonal->hasLargeGround(false))
            return true;
    }
    return false;
}

bool Map::isCompletelyCovered(const Position& position, bool& notFinal, uint8_t firstFloor) const
{
    const TilePtr& base = tileAt(position);
    Position above = position;
    while (above.coveredUp() && above.z >= firstFloor) {
        const TilePtr& here = tileAt(above);
        const TilePtr& diagonal = tileAt(Position(above.x + 1, above.y + 1, above.z));
        if (here && diagonal && here->hasLargeGround(false) && diagonal->hasLargeGround(false))
            return true;

        const Position around[] = { above, Position(above.x, above.y - 1, above.z), Position(above.x - 1, above.y, above.z),
                                    Position(above.x - 1, above.y - 1, above.z) };
        bool allOpaque = true;
        for (size_t i = 0; i < std::size(around); ++i) {
            const TilePtr& tile = tileAt(around[i]);
            if (!tile) {
                allOpaque = false;
                break;
            }
            // Opacity is unknown while loading, so this answer must not be kept.
            if (tile->hasLoadingThing()) {
                notFinal = true;
                return false;
            }
            if (!tile->isFullyOpaque()) {
                allOpaque = false;
                break;
            }
            if (i == 0 && (!base || (!base->hasFlag(HasLargeOrOffsetThing) && base->getWalkingCreatures().empty())))
                return true;
        }
        if (allOpaque)
            return true;
    }
    return false;
}

bool Map::isLookPossible(const Position& position) const
{
    const TilePtr& tile = tileAt(position);
    return tile && tile->isLookPossible();
}

int Map::getMinimapColor(const Position& position) const
{
    if (const TilePtr& tile = tileAt(position))
        if (const uint8_t color = tile->getMinimapColorByte(); color != 0)
            return color;
    return g_minimap.getTile(position).color;
}
