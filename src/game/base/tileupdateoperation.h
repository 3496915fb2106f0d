#pragma once

#include <cstdint>

// What changed on a tile, as the map tells its views.
enum TileUpdateOperation : uint8_t
{
    TileThingAdded = 0,
    TileThingRemoved = 1,
    TileCleaned = 2
};
