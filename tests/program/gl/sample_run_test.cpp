#include "program/childprocess.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
// Xlib's macros clash with test framework names.
#undef None
#undef Bool
#undef Status
#undef Success

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

namespace {

const std::string SampleDir = QEN_TEST_DATA_DIR "/../../sample";
const std::string SampleTitle = "Quennith sample";

using DisplayPtr = std::unique_ptr<Display, int (*)(Display*)>;

std::string windowTitle(Display* display, Window window)
{
    char* name = nullptr;
    if (!XFetchName(display, window, &name) || !name)
        return {};
    std::string title = name;
    XFree(name);
    return title;
}

// A viewable top-level window with that title, or 0.
Window findShownWindow(Display* display, const std::string& title)
{
    Window root = DefaultRootWindow(display);
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable &&
            windowTitle(display, children[i]) == title)
            found = children[i];
    }
    if (children)
        XFree(children);
    return found;
}

// What a window manager sends when the user clicks the close button.
void sendCloseRequest(Display* display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

std::string readText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(SampleRunTest, OpensItsWindowAndLeavesWhenTheWindowIsClosed)
{
    DisplayPtr display(XOpenDisplay(nullptr), &XCloseDisplay);
    ASSERT_TRUE(display) << "no X display";

    std::string pattern = (std::filesystem::temp_directory_path() / "qen-sample-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path userDir = pattern;

    ChildProcess program(QEN_PROGRAM, { { "--user-dir=" + userDir.string() }, SampleDir, { "QEN_HEADLESS=1" }, {} });
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.waitForOutput("sample: running until the window is closed")) << program.output();

    Window window = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!(window = findShownWindow(display.get(), SampleTitle)) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_NE(window, 0u) << "no window titled '" << SampleTitle << "'\n" << program.output();

    sendCloseRequest(display.get(), window);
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
