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

int TileServices::getTileGroundSpeed(const TilePtr& tile) const
{
    return tile ? tile->getGroundSpeed() : 0;
}

bool TileServices::canShootFromTile(const TilePtr& tile, int distance) const
{
    return tile && tile->canShoot(distance);
}

void TileServices::addWalkingCreature(const TilePtr& tile, const CreaturePtr& creature)
{
    if (tile)
        tile->addWalkingCreature(creature);
}

void TileServices::removeWalkingCreature(const TilePtr& tile, const CreaturePtr& creature)
{
    if (tile)
        tile->removeWalkingCreature(creature);
}

void TileServices::repickTileHighlight(const TilePtr& tile)
{
    if (tile)
        tile->pickHighlight(TileSelectLook);
}
