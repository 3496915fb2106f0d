#pragma once

#include <cstddef>
#include <cstdint>

// Bounds of a thing-file record that every reader of one checks alike.
inline constexpr size_t MaxDatSprites = 4096;
// At most 254 attributes stand before the end byte.
inline constexpr int MaxAttributeBytes = 255;
inline constexpr uint8_t EndOfAttributes = 0xFF;
