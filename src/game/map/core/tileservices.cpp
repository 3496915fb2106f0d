#include "game/map/core/tileservices.h"

#include "game/creatures/creature.h"
#include "game/map/widgets/client.h"
#include "game/map/core/tile.h"
#include "game/map/core/tilelookup.h"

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

bool TileServices::isTileWalkable(const TilePtr& tile, bool ignoreCreatures) const
{
    return tile && tile->isWalkable(ignoreCreatures);
}

std::vector<CreaturePtr> TileServices::getTileCreatures(const TilePtr& tile) const
{
    return tile ? tile->getCreatures() : std::vector<CreaturePtr>{};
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

void TileServices::moveWalkingCreature(const TilePtr& from, const TilePtr& to, Creature& creature, CreaturePtr& released)
{
    CreaturePtr held = from ? from->takeWalkingCreature(creature) : nullptr;
    if (!to) {
        if (held)
            released = std::move(held);
        return;
    }
    if (!held)
        held = std::static_pointer_cast<Creature>(creature.asLuaObject());
    to->addWalkingCreature(std::move(held));
}

void TileServices::repickTileHighlight(const TilePtr& tile)
{
    if (tile)
        tile->pickHighlight(TileSelectLook);
}

float TileServices::getEffectAlpha(uint8_t source) const
{
    return g_client.getEffectAlpha(source);
}

float TileServices::getMissileAlpha() const
{
    return g_client.getMissileAlpha();
}
