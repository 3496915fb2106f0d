#pragma once

#include "game/map/core/tilelookup.h"

class Map;

// The tiles' view of the map that owns this.
class MapTileLookup final : public TileLookup
{
public:
    explicit MapTileLookup(Map& map) : m_map(map) {}

    TilePtr getTile(const Position& position) const override;
    bool isSightClear(const Position& from, const Position& to) const override;
    bool isCovered(const Position& position, bool& loading, uint8_t firstFloor) const override;
    bool isCompletelyCovered(const Position& position, bool& loading, uint8_t firstFloor) const override;
    void onStackCreaturesChanged(Tile& tile) override;
    void onPathSquareChanged(const Tile& tile) override;

private:
    Map& m_map;
};
