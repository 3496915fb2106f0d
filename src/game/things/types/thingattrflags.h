#pragma once

#include "game/things/types/thingattr.h"

#include <array>
#include <cstdint>

// The bit of a thing type's flag word that each attribute sets; inline, as
// every attribute of a thing file is looked up here.
namespace thingattrflags {

constexpr uint64_t bit(int n) { return uint64_t{ 1 } << n; }

constexpr std::array<uint64_t, 255> makeFlagTable()
{
    std::array<uint64_t, 255> table{};
    for (int attr = 0; attr <= 8; ++attr)
        table[attr] = bit(attr);
    // Chargeable took bit 9 after the attribute numbers were fixed.
    for (int attr = 9; attr <= 36; ++attr)
        table[attr] = bit(attr + 1);
    table[ThingAttrTopEffect] = bit(43);
    table[ThingAttrWearOut] = bit(38);
    table[ThingAttrClockExpire] = bit(39);
    table[ThingAttrExpire] = bit(40);
    table[ThingAttrExpireStop] = bit(41);
    table[ThingAttrPodium] = bit(42);
    table[ThingAttrDecoKit] = bit(45);
    table[ThingAttrDefaultAction] = bit(44);
    table[ThingAttrFloorChange] = bit(48);
    table[ThingAttrChargeable] = bit(9);
    return table;
}

inline constexpr std::array<uint64_t, 255> FlagTable = makeFlagTable();

}

constexpr uint64_t thingAttrFlag(ThingAttr attr)
{
    return attr == ThingLastAttr ? 0 : thingattrflags::FlagTable[attr];
}
