#pragma once

#include "app/util/color.h"

#include <cstdint>

enum class TTFHinting : uint8_t
{
    None = 0,
    Light = 1,
    Normal = 2
};

// How a TrueType file is rendered into a bitmap font.
struct TTFOptions
{
    int size{ 12 };
    int strokeWidth{ 0 };
    Color strokeColor{ 0, 0, 0, 255 };
    bool antialias{ true };
    TTFHinting hinting{ TTFHinting::Normal };
};
