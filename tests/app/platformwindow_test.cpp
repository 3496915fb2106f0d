#include "app/platform/platformwindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace {

// The window object exists from static initialisation; before init it holds
// no native objects and answers from its own state.
TEST(PlatformWindowTest, AnswersBeforeInit)
{
    EXPECT_EQ(g_window.getSize(), Size(600, 480));
    EXPECT_EQ(g_window.getMinimumSize(), Size(600, 480));
    EXPECT_EQ(g_window.getPosition(), Point(0, 0));
    EXPECT_EQ(g_window.getUnmaximizedSize(), Size(-1, -1));
    EXPECT_EQ(g_window.getUnmaximizedPos(), Point(0, 0));
    EXPECT_EQ(g_window.getMousePosition(), Point(0, 0));
    EXPECT_EQ(g_window.getKeyboardModifiers(), Fw::KeyboardNoModifier);
    EXPECT_FALSE(g_window.isVisible());
    EXPECT_FALSE(g_window.hasFocus());
    EXPECT_FALSE(g_window.isMaximized());
    EXPECT_FALSE(g_window.isFullscreen());
    EXPECT_FLOAT_EQ(g_window.getDisplayDensity(), 1.0f);
    EXPECT_EQ(g_window.getDisplayRefreshRate(), 60);
    EXPECT_EQ(g_window.getPlatformType(), "X11-GLX");
    EXPECT_FALSE(g_window.isMouseButtonPressed(Fw::MouseNoButton));
    EXPECT_FALSE(g_window.isMouseButtonPressed(Fw::MouseLeftButton));

    // Codes past the key table are refused, not indexed.
    EXPECT_FALSE(g_window.isKeyPressed(static_cast<Fw::Key>(200)));
    g_window.setKeyDelay(static_cast<Fw::Key>(151), 5);
    g_window.setKeyDelay(static_cast<Fw::Key>(255), 5);
    EXPECT_FALSE(g_window.isKeyPressed(static_cast<Fw::Key>(255)));
}

TEST(PlatformWindowDeathTest, NoDisplayIsAFatalErrorNamingTheDisplay)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto openWithout = [](const char* display) {
        // The fatal line may go to either stream; the death test reads stderr.
        dup2(STDERR_FILENO, STDOUT_FILENO);
        if (display)
            setenv("DISPLAY", display, 1);
        else
            unsetenv("DISPLAY");
        g_window.init();
    };
    EXPECT_EXIT(openWithout(nullptr), testing::ExitedWithCode(255), "X11 display.*DISPLAY is not set");
    EXPECT_EXIT(openWithout(":4711"), testing::ExitedWithCode(255), "X11 display.*DISPLAY=:4711");
}

}
