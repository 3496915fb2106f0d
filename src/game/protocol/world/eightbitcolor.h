#pragma once

#include "app/util/color.h"

#include <cstdint>

// The server's colour bytes: 1 to 215 name the 6 x 6 x 6 cube, the rest
// is fully transparent.
inline Color eightBitColor(uint8_t index)
{
    if (index == 0 || index > 215)
        return Color(0.0f, 0.0f, 0.0f, 0.0f);
    return Color(index / 36 * 51, index / 6 % 6 * 51, index % 6 * 51, 255);
}
