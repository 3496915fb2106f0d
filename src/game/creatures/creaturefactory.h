#pragma once

#include "game/base/declarations.h"

#include <cstdint>

// The creature of a server creature type: 0 a player, 2 an NPC, any other a
// monster (1), a summon (3, 4) or a hidden creature (5).
CreaturePtr createCreatureOfType(uint8_t type);
