#pragma once

#include <cstdint>

// What a plain item of one type brings to a tile that keeps it as a record
// and to the reading of its record, worked out once for the type.
struct RecordTraits
{
    enum Trait : uint16_t
    {
        Known = 1 << 0,
        // An item id of the lists, not the null entry 0.
        Listed = 1 << 1,
        // The look highlight may stop at the item among the common ones.
        LookStop = 1 << 2,
        // The look highlight's picks among the bottom and top things.
        OnBottomPick = 1 << 3,
        OnTop = 1 << 4,
        OnTopPick = 1 << 5,
        // The patterns follow more than the position's coordinates masked.
        SlowPatterns = 1 << 6,
        Elevated = 1 << 7,
        Corpse = 1 << 8,
        Ground = 1 << 9,
        // Ground, border, bottom or top with a colour of its own.
        MinimapColored = 1 << 10,
        // Known, neither elevated nor a corpse, patterns by mask: all a
        // record of the type needs is the flags, the look stop and the masks.
        Plain = 1 << 11
    };

    bool has(Trait trait) const { return (traits & trait) != 0; }

    // The tile flags the item gives, but those that hang on the stack
    // below it or on a feature.
    uint32_t tileFlags{ 0 };
    // The masks of the x, y and z patterns in the low three bytes: a record's
    // patterns are its coordinates' low bytes masked, where the trait allows.
    uint32_t patternMasks{ 0 };
    uint16_t traits{ 0 };
    uint16_t groundSpeed{ 0 };
    uint8_t minimapColor{ 0 };
    uint8_t elevation{ 0 };
};
static_assert(sizeof(RecordTraits) == 16);
