#pragma once

#include "game/base/declarations.h"
#include "game/base/position.h"

#include <cstdint>

// What a tile asks of the map around it. Until the map installs its own,
// the lookup answers as an empty map would.
class TileLookup
{
public:
    virtual ~TileLookup() = default;

    virtual TilePtr getTile(const Position& /*position*/) const { return nullptr; }
    virtual bool isSightClear(const Position& /*from*/, const Position& /*to*/) const { return false; }
    // loading becomes true when a thing type on the way was still building.
    virtual bool isCovered(const Position& /*position*/, bool& /*loading*/, uint8_t /*firstFloor*/) const { return false; }
    virtual bool isCompletelyCovered(const Position& /*position*/, bool& /*loading*/, uint8_t /*firstFloor*/) const { return false; }

    // The game map's list of tiles that show texts; false without a game map.
    virtual bool hasGameMap() const { return false; }
    virtual void addTileWithTexts(const TilePtr& /*tile*/) {}
    virtual void removeTileWithTexts(const TilePtr& /*tile*/) {}
    // A creature joined or left the tile's stack.
    virtual void onStackCreaturesChanged(Tile& /*tile*/) {}
    // What a route search kept of the tile's square no longer holds.
    virtual void onPathSquareChanged(const Tile& /*tile*/) {}
};

// nullptr puts the empty lookup back.
void setTileLookup(TileLookup* lookup);
TileLookup& tileLookup();
