#pragma once

#include "game/base/outfit.h"

class LuaTableShape;

// Outfit tables go to scripts by the thousand in lists of races and
// creatures. Which fields they hold depends on four of the game's features:
// one table shape for each of the 16 combinations.
namespace outfitfields {

// The combination the game's features give now.
int current();
const LuaTableShape& shape(int fields);
// Pushes the outfit's values in the order shape(fields) takes them.
void push(const Outfit& outfit, int fields);

}
