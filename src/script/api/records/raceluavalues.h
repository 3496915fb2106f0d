#pragma once

#include "game/things/types/racetype.h"

// A race of the static data as a script table {raceId, name, outfit,
// category, hasCategory, boss}; the outfit in the outfit form, whose keys
// follow the game's features at the moment of the push.
int push_luavalue(const RaceType& race);
