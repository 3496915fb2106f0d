#pragma once

#include "game/kit/fixturetypes.h"

#include <cstdint>

namespace qentest {

// Item ids of worldTypes(), the things the loopback server's default world
// is made of.
enum WorldItem : uint16_t
{
    WorldGrass = 102,
    WorldStone = 103,
    WorldWall = 104,
    WorldCoins = 105,
};

// Creature look types 1 to WorldCreatureCount - 1: the world's outfits are 128 and 130.
inline constexpr uint16_t WorldCreatureCount = 131;

FixtureTypes worldTypes();

} // namespace qentest
