#pragma once

#include "updater/updater.h"
#include "updater/window/canvas.h"

#include <cstdint>

namespace qen::updater {

// What the window adds to the state: its scale, the animation tick and the pointer.
struct FrameInput
{
    int32_t scale = 1;
    int32_t frameCounter = 0;
    int32_t hoverId = 0;
    int32_t pressedId = 0;
    bool hoverClose = false;
    bool pressedClose = false;
};

// How lit bar cell `cell` (0 to 47) is, 0 to 1.
float barCellIntensity(const ProgressState& state, int32_t frameCounter, int32_t cell);

// Paints a whole frame; false, with the canvas untouched, when the embedded
// assets are not available.
bool paintFrame(const ProgressState& state, const FrameInput& input, Canvas& canvas);

} // namespace qen::updater
