#pragma once

#include <cstdint>

// A plain item of a map square as its tile keeps it until something asks
// for the item itself: its id, count or subtype, and the patterns worked
// out where it was put down.
struct ItemRecord
{
    uint16_t id{ 0 };
    uint16_t countOrSubType{ 0 };
    uint8_t patternX{ 0 };
    uint8_t patternY{ 0 };
    uint8_t patternZ{ 0 };
};
static_assert(sizeof(ItemRecord) == 8);
