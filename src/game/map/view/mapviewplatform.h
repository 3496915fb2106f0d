#pragma once

#include "app/util/point.h"
#include "app/util/size.h"

#include <functional>
#include <string>

// What a map view asks of the window, the mouse and the graphics layer.
// Tests hand a view their own answers, so no result depends on the driver
// or on a window being open.
struct MapViewPlatform
{
    // The window, g_mouse and g_graphics.
    static MapViewPlatform system();

    // 0 or less: not known yet, so nothing is refused.
    std::function<int()> maxTextureSize;
    // The screen in pixels; empty when not known.
    std::function<Size()> screenSize;
    std::function<float()> hudScale;
    std::function<Point()> mousePosition;
    // -1 for a name never registered.
    std::function<int(const std::string&)> cursorId;
    // Another component holds its own cursor.
    std::function<bool()> isCursorChanged;
    std::function<void(int)> setMouseCursor;
    std::function<void()> restoreMouseCursor;
    // Frame-buffer pixels per interface pixel.
    std::function<float()> displayDensity;
};
