#include "game/map/core/maptilelookup.h"

#include "game/map/core/map.h"

TilePtr MapTileLookup::getTile(const Position& position) const
{
    return m_map.tileAt(position);
}

bool MapTileLookup::isSightClear(const Position& from, const Position& to) const
{
    return m_map.isSightClear(from, to);
}

bool MapTileLookup::isCovered(const Position& position, bool& loading, uint8_t firstFloor) const
{
    return m_map.isCovered(position, loading, firstFloor);
}

bool MapTileLookup::isCompletelyCovered(const Position& position, bool& loading, uint8_t firstFloor) const
{
    return m_map.isCompletelyCovered(position, loading, firstFloor);
}

void MapTileLookup::onStackCreaturesChanged(Tile& tile)
{
    m_map.onStackCreaturesChanged(tile);
}

void MapTileLookup::onPathSquareChanged(const Tile& tile)
{
    m_map.onPathSquareChanged(tile);
}
