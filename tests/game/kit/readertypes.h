#pragma once

#include "game/kit/fixturetypes.h"

#include <cstdint>

namespace qentest {

// Item ids of readerTypes(): one type per flag that changes an item's layout
// (chargeable has no attribute byte in the kit's version-1100 .dat).
enum ReaderItem : uint16_t
{
    PlainItem = 100,
    StackableItem,
    FluidItem,
    SplashItem,
    AnimatedItem,
    ContainerItem,
    PodiumItem,
    ClockItem,
    ExpireItem,
    ExpireStopItem,
    WearOutItem,
    DecoKitItem,
    ReaderItemEnd
};

// Creature look types 1 to ReaderCreatureCount - 1; effects up to 252 (the
// effect a container of type 4 wears); one missile.
inline constexpr uint16_t ReaderCreatureCount = 4;
inline constexpr uint16_t ReaderEffectCount = 253;

FixtureTypes readerTypes();

} // namespace qentest
