#include "game/map/tileservices.h"

#include "game/map/tile.h"
#include "game/map/tilelookup.h"

TilePtr TileServices::getTile(const Position& position) const
{
    return tileLookup().getTile(position);
}

Position TileServices::getTilePosition(const TilePtr& tile) const
{
    return tile ? tile->getPosition() : Position();
}

int TileServices::getTileElevation(const TilePtr& tile) const
{
    return tile ? tile->getDrawElevation() : 0;
}

bool TileServices::isTileHookSouth(const TilePtr& tile) const
{
    return tile && tile->hasFlag(HasHookSouthBottom);
}

bool TileServices::isTileHookEast(const TilePtr& tile) const
{
    return tile && tile->hasFlag(HasHookEastBottom);
}

int TileServices::getThingStackPos(const TilePtr& tile, const ThingPtr& thing) const
{
    return tile ? tile->getThingStackPos(thing) : -1;
}
