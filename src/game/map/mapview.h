#pragma once

#include "game/declarations.h"
#include "game/position.h"

#include <cstdint>
#include <memory>

enum TileUpdateOperation : uint8_t
{
    TileThingAdded = 0,
    TileThingRemoved = 1,
    TileCleaned = 2
};

// What the map tells the views that show it. The views themselves come
// later; until then this is only the receiving side.
class MapView
{
public:
    virtual ~MapView() = default;

    virtual void onCentralPositionChange(const Position& /*position*/) {}
    // thing is empty for a cleaned or dropped tile.
    virtual void onTileUpdate(const Position& /*position*/, const ThingPtr& /*thing*/, TileUpdateOperation /*operation*/) {}
    virtual void updateViewport() {}
    virtual void updateLight() {}
};

using MapViewPtr = std::shared_ptr<MapView>;
