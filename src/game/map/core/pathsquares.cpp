#include "game/map/core/pathsquares.h"

#include "game/map/core/tile.h"
#include "game/objects/item.h"
#include "game/things/types/thingtypemanager.h"

uint16_t PathSquares::of(const Tile* tile)
{
    if (!tile)
        return NoTile;
    if (tile->hasCreatures())
        return 0;
    // Without creatures, walkable for every search whether or not it
    // ignores them.
    int speed = 0;
    const bool walkable = tile->isWalkableAtSpeed(true, speed);
    if (speed < 0 || speed > SpeedMask)
        return 0;
    uint16_t square = Kept | static_cast<uint16_t>(speed);
    if (!walkable)
        square |= NotWalkable;
    if (!tile->isPathable())
        square |= NotPathable;
    return square;
}

uint64_t PathSquares::currentStamp()
{
    // Never 0, the stamp of a block that has kept nothing yet.
    return (uint64_t{ Item::getRetypes() } << 32 | g_things.getEdition()) + 1;
}

void PathSquares::forgetAll(uint64_t stamp)
{
    m_squares.fill(0);
    m_stamp = stamp;
}
