#pragma once

#include "game/kit/fixturetypes.h"

#include <cstdint>
#include <filesystem>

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

// Writes worldTypes() into the folder, a search path of g_resources, and
// loads them into g_things (already initialised) at the kit's version.
bool loadWorldTypes(const std::filesystem::path& folder);

} // namespace qentest
