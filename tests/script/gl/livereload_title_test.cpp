#include <gtest/gtest.h>

#include "app/core/eventdispatcher.h"
#include "app/core/graphicalapplication.h"
#include "app/platform/platformwindow.h"
#include "script/modules/modulemanager.h"

// After gtest: it brings the X11 headers, whose macros clash with gtest.
#include "app/gl/windowtitle.h"

#include <cstdlib>
#include <string>

namespace {

TEST(LiveReloadTitleTest, TheTitleNamesLiveReloadOnce)
{
    setenv("QEN_HEADLESS", "1", 1);
    g_dispatcher.init();
    g_mainDispatcher.init();
    g_window.init();
    g_app.setName("Quennith");

    g_modules.enableAutoReload();
    g_mainDispatcher.poll();
    EXPECT_EQ(currentWindowTitle(), "Quennith (LIVE RELOAD ENABLED)");

    g_window.setTitle("changed by a script");
    g_modules.enableAutoReload();
    g_mainDispatcher.poll();
    EXPECT_EQ(currentWindowTitle(), "changed by a script");

    g_modules.clear();
    g_window.terminate();
}

}
