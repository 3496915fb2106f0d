#pragma once

#include "game/base/direction.h"
#include "game/base/position.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Kvc {

enum PathFindResult : uint8_t
{
    PathFindResultOk = 0,
    PathFindResultPosition = 1,
    PathFindResultImpossible = 2,
    PathFindResultTooFar = 3,
    PathFindResultNoWay = 4
};

enum PathFindFlags : uint32_t
{
    PathFindAllowNullTiles = 1,
    PathFindAllowCreatures = 2,
    PathFindAllowNonPathable = 4,
    PathFindAllowNonWalkable = 8,
    PathFindIgnoreCreatures = 16
};

}

// What a background route search hands back.
struct PathFindResult
{
    Kvc::PathFindResult status{ Kvc::PathFindResultNoWay };
    std::vector<Kvc::Direction> path;
    // Nodes taken from the open list.
    int complexity{ 0 };
    Position start;
    Position destination;
};

using PathFindResultPtr = std::shared_ptr<PathFindResult>;
