#pragma once

#include "app/core/timer.h"
#include "app/util/color.h"

#include <cstdint>

// How a thing is drawn when a script or the server changed it from the
// plain look: kept out of line and made on the first change, so that the
// thousands of plain items of a map touch two cache lines each.
struct ThingLooks
{
    Color markedColor{ Color::white };
    Color highlightColor{ Color::white };
    // The tint of setColor.
    Color color{ Color::white };
    Timer scaleTimer;
    uint16_t scalePercent{ 100 };
    uint16_t scaleDuration{ 0 };
    uint8_t shaderId{ 0 };
    bool drawable{ true };
    bool animate{ true };
};
