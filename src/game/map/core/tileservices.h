#pragma once

#include "game/session/mapservices.h"

// The tile facts of the map's services, answered by the tiles themselves;
// the map derives its services from this.
class TileServices : public MapServices
{
public:
    TilePtr getTile(const Position& position) const override;
    Position getTilePosition(const TilePtr& tile) const override;
    int getTileElevation(const TilePtr& tile) const override;
    bool isTileHookSouth(const TilePtr& tile) const override;
    bool isTileHookEast(const TilePtr& tile) const override;
    int getThingStackPos(const TilePtr& tile, const ThingPtr& thing) const override;
    int getTileGroundSpeed(const TilePtr& tile) const override;
    bool canShootFromTile(const TilePtr& tile, int distance) const override;
    bool isTileWalkable(const TilePtr& tile, bool ignoreCreatures) const override;
    std::vector<CreaturePtr> getTileCreatures(const TilePtr& tile) const override;
    void repickTileHighlight(const TilePtr& tile) override;
    void addWalkingCreature(const TilePtr& tile, const CreaturePtr& creature) override;
    void removeWalkingCreature(const TilePtr& tile, const CreaturePtr& creature) override;
    void moveWalkingCreature(const TilePtr& from, const TilePtr& to, Creature& creature, CreaturePtr& released) override;
    float getEffectAlpha(uint8_t source) const override;
    float getMissileAlpha() const override;
};
