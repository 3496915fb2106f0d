#pragma once

#include <bit>
#include <cstdint>

// A plain item of a map square as its tile keeps it until something asks
// for the item itself: its id, count or subtype, and the patterns worked
// out where it was put down.
struct ItemRecord
{
    // The same with the x, y and z patterns of the low three bytes.
    ItemRecord withPatterns(uint32_t patterns) const
    {
        if constexpr (std::endian::native == std::endian::little) {
            // One store of the record for four of its bytes.
            const uint64_t bits = std::bit_cast<uint64_t>(*this);
            return std::bit_cast<ItemRecord>((bits & 0xFFFFFFFFu) | uint64_t{ patterns & 0xFFFFFFu } << 32);
        }
        ItemRecord out = *this;
        out.patternX = static_cast<uint8_t>(patterns);
        out.patternY = static_cast<uint8_t>(patterns >> 8);
        out.patternZ = static_cast<uint8_t>(patterns >> 16);
        return out;
    }

    uint16_t id{ 0 };
    uint16_t countOrSubType{ 0 };
    uint8_t patternX{ 0 };
    uint8_t patternY{ 0 };
    uint8_t patternZ{ 0 };
    // Unused: the record has no padding, so it can be read as one word.
    uint8_t spare{ 0 };
};
static_assert(sizeof(ItemRecord) == 8);
