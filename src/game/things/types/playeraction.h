#pragma once

#include <cstdint>

// The action of a plain click on a thing, numbered as the appearances
// schema numbers it; a type read from a ".dat" file may hold any byte.
enum PLAYER_ACTION : uint8_t
{
    PLAYER_ACTION_NONE = 0,
    PLAYER_ACTION_LOOK = 1,
    PLAYER_ACTION_USE = 2,
    PLAYER_ACTION_OPEN = 3,
    PLAYER_ACTION_AUTOWALK_HIGHLIGHT = 4,
};
