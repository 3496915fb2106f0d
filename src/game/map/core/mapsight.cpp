#include "game/map/core/map.h"

#include "game/map/minimap/minimap.h"
#include "game/map/core/tile.h"

#include <algorithm>
#include <cstdlib>

namespace {

int sign(int64_t value)
{
    return (value > 0) - (value < 0);
}

// Sight runs over the map's squares only: past them the walk could take
// billions of steps, and its sums would leave int64.
bool onMap(const Position& position)
{
    return position.x >= 0 && position.x <= 65535 && position.y >= 0 && position.y <= 65535;
}

} // namespace

bool Map::isSightClear(const Position& from, const Position& to) const
{
    if (from == to)
        return true;
    const Position& start = from.z <= to.z ? from : to;
    const Position& target = from.z <= to.z ? to : from;
    if (!onMap(start) || !onMap(target))
        return false;

    const int mx = sign(int64_t{ target.x } - start.x);
    const int my = sign(int64_t{ target.y } - start.y);
    // The line through both tiles: A·x + B·y + K = 0.
    const int64_t a = int64_t{ target.y } - start.y;
    const int64_t b = int64_t{ start.x } - target.x;
    const int64_t k = -(a * target.x + b * target.y);

    Position step = start;
    while (step.x != target.x || step.y != target.y) {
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
