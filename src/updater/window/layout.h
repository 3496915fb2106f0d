#pragma once

#include "updater/updater.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qen::updater {

struct Rect
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
};

struct LayoutButton
{
    uint32_t id = 0; // a UiRequest value
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool primary = false;
    bool enabled = false;
    std::string label;
};

struct ButtonSpec
{
    uint32_t id = 0;
    const char* key = "";
    bool primary = false;
    bool enabled = false;
};

struct WindowLayout
{
    int32_t scale = 1;
    int32_t width = 0;
    int32_t height = 0;
    Rect card;
    Rect header;
    Rect closeBox;
    Rect statusRect;
    Rect detailRect;
    Rect barRect;
    Rect statsRect;
    Rect percentRect;
    std::vector<LayoutButton> buttons; // left to right
};

// Scales below 1 count as 1, above 4 as 4.
int32_t clampScale(int64_t scale);

// The buttons a phase offers, left to right; none above phase 5.
std::vector<ButtonSpec> phaseButtons(uint32_t phase);

WindowLayout layoutWindow(const ProgressState& state, uint32_t scale);

} // namespace qen::updater
