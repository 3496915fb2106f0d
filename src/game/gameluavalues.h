#pragma once

#include "game/position.h"

// Script values of the game's records. A position is a table {x, y, z}; the
// invalid position is nil, and a value that is no table does not convert.
int push_luavalue(const Position& position);
bool luavalue_cast(int index, Position& out);
