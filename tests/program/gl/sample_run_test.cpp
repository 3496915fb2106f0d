#include "program/childprocess.h"

#include <gtest/gtest.h>

// After gtest: the X11 headers define macros such as None.
#include "app/gl/xtestdriver.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace {

const std::string SampleDir = QEN_TEST_DATA_DIR "/../../sample";
const std::string SampleTitle = "Quennith sample";

bool isShown(Display* display, Window window)
{
    XWindowAttributes attributes;
    return window && XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

std::string readText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(SampleRunTest, OpensItsWindowAndLeavesWhenTheWindowIsClosed)
{
    XTestDriver x;
    ASSERT_TRUE(x.display()) << "no X display";

    std::string pattern = (std::filesystem::temp_directory_path() / "qen-sample-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path userDir = pattern;

    ChildProcess program(QEN_PROGRAM, { { "--no-update", "--user-dir=" + userDir.string() }, SampleDir, { "QEN_HEADLESS=1" }, {} });
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.waitForOutput("sample: running until the window is closed")) << program.output();

    Window window = 0;
    const auto deadline = std::chrono::steady_clock::now() + testwait::scaled(std::chrono::seconds(10));
    while (!isShown(x.display(), window = x.findWindow(SampleTitle)) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(isShown(x.display(), window)) << "no window titled '" << SampleTitle << "'\n" << program.output();

    // What a window manager sends when the user clicks the close button.
    x.sendDeleteWindow(window);
    EXPECT_EQ(program.wait(), 0) << program.output();

    const std::string log = readText(userDir / "quennith.log");
    for (const char* line : { "sample: window title 'Quennith sample'", "sample: loaded module sample_window",
                              "sample: loaded module sample_report", "sample: running until the window is closed",
                              "sample: window closed, shutting down" })
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    EXPECT_EQ(log.find("[error]"), std::string::npos) << log;
    EXPECT_EQ(log.find("[warning]"), std::string::npos) << log;
    std::filesystem::remove_all(userDir);
}

}
