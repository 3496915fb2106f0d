#pragma once

// The window and graphics, started once for the benchmarks that draw;
// false without a display.
#include "app/core/eventdispatcher.h"
#include "app/platform/platformwindow.h"
#include "graphics/painter/graphics.h"

#include <cstdlib>

inline bool startGraphics()
{
    static const bool started = [] {
        if (!std::getenv("DISPLAY"))
            return false;
        setenv("QEN_HEADLESS", "1", 1);
        g_dispatcher.init();
        g_mainDispatcher.init();
        g_window.init();
        g_graphics.init();
        return true;
    }();
    return started;
}
