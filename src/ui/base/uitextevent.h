#pragma once

#include "app/util/rect.h"

#include <cstdint>
#include <string>

// A clickable or hoverable span of a widget text: byte offsets in the text,
// end exclusive.
struct TextEvent
{
    std::string text;
    uint64_t start{ 0 };
    uint64_t end{ 0 };
    bool noUnderline{ false };
};

// Where a span shows on screen, one per span and line.
struct TextEventArea
{
    Rect rect;
    std::string text;
};
