#pragma once

#include <cstdint>

namespace Kvc {

// The eight steps between neighbouring tiles; y grows towards the south.
enum Direction : uint8_t
{
    North = 0,
    East = 1,
    South = 2,
    West = 3,
    NorthEast = 4,
    SouthEast = 5,
    SouthWest = 6,
    NorthWest = 7,
    InvalidDirection = 8
};

} // namespace Kvc
