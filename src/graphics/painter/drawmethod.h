#pragma once

#include "app/util/point.h"
#include "app/util/rect.h"

#include <cstdint>

enum class DrawMethodType : uint32_t
{
    Rect = 0,
    Triangle = 1,
    RepeatedRect = 2,
    BoundingRect = 3,
    UpsideDownRect = 4
};

// The geometry of one draw handed to a draw pool.
struct DrawMethod
{
    DrawMethodType type{ DrawMethodType::Rect };
    Rect dest;
    Rect src;
    Point a;
    Point b;
    Point c;
    uint16_t intValue{ 0 };
};
