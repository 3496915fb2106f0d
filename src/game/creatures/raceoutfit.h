#pragma once

#include "game/base/outfit.h"
#include "game/things/types/racetype.h"

// The outfit a race is shown in: its creature type, or the item it stands
// for when it has no type, with its addons and colours.
Outfit raceOutfit(const RaceLook& look);
// The same written into a default outfit, for records that already hold one.
void setRaceOutfit(Outfit& outfit, const RaceLook& look);
