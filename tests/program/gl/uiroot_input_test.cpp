#include "program/childprocess.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string WorkDir = QEN_TEST_DATA_DIR "/program/uiroot";

// Runs xdotool on the display and gives its output.
std::string xdotool(const std::string& display, std::vector<std::string> args)
{
    ChildProcess tool("/usr/bin/xdotool", { std::move(args), "/", { "DISPLAY=" + display }, {} });
    EXPECT_EQ(tool.wait(), 0) << tool.output();
    return tool.output();
}

}

// A display of its own: input goes to the window under the pointer, and no
// other test's window can be there.
TEST(UiRootInputTest, AClickAndAKeyReachTheHandlersOfADisplayedPanel)
{
    // Only the display number may reach the output: Xvfb reports the numbers
    // it skipped as taken on its error stream.
    ChildProcess server("/bin/sh", { { "-c", "exec /usr/bin/Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp 2>/dev/null" },
                                     "/", {}, {} });
    ASSERT_TRUE(server.started());
    ASSERT_TRUE(server.waitForOutput("\n")) << server.output();
    const std::string display = ":" + server.output().substr(0, server.output().find('\n'));

    ChildProcess program(QEN_PROGRAM, { { "--no-update" }, WorkDir, { "QEN_HEADLESS=1", "DISPLAY=" + display }, {} });
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.waitForOutput("ready panel")) << program.output();

    std::string window = xdotool(display, { "search", "--sync", "--onlyvisible", "--class", "." });
    window = window.substr(0, window.find('\n'));
    ASSERT_FALSE(window.empty());
    xdotool(display, { "mousemove", "--window", window, "40", "40", "click", "1" });
    ASSERT_TRUE(program.waitForOutput("clicked panel")) << program.output();
    xdotool(display, { "key", "a" });
    EXPECT_EQ(program.wait(), 0) << program.output();
    EXPECT_NE(program.output().find("key down"), std::string::npos) << program.output();
    server.signal(SIGTERM);
    server.wait();
}
