#include <gtest/gtest.h>

#include "app/core/eventdispatcher.h"
#include "app/core/graphicalapplication.h"
#include "app/platform/platformwindow.h"
#include "script/modules/modulemanager.h"

// After gtest: the X11 headers define macros such as None.
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <string>

namespace {

std::string windowTitle()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return "<no display>";
    char* name = nullptr;
    std::string title;
    if (XFetchName(display, glXGetCurrentDrawable(), &name) && name) {
        title = name;
        XFree(name);
    }
    XCloseDisplay(display);
    return title;
}

TEST(LiveReloadTitleTest, TheTitleNamesLiveReloadOnce)
{
    setenv("QEN_HEADLESS", "1", 1);
    g_dispatcher.init();
    g_mainDispatcher.init();
    g_window.init();
    g_app.setName("Quennith");

    g_modules.enableAutoReload();
    g_mainDispatcher.poll();
    EXPECT_EQ(windowTitle(), "Quennith (LIVE RELOAD ENABLED)");

    g_window.setTitle("changed by a script");
    g_modules.enableAutoReload();
    g_mainDispatcher.poll();
    EXPECT_EQ(windowTitle(), "changed by a script");

    g_modules.clear();
    g_window.terminate();
}

}
