#include "app/gl/privatewindowfixture.h"

#include <GL/glx.h>

#include <atomic>
#include <filesystem>
#include <thread>

using namespace windowtest;

namespace {

std::string tempPath(const std::string& name)
{
    return (std::filesystem::temp_directory_path() / ("qen-winops-" + std::to_string(getpid()) + "-" + name)).string();
}

// The second client owns the clipboard and answers requests for the targets
// it offers, until stopped.
class ClipboardOwner
{
public:
    ClipboardOwner(std::string text, std::vector<std::string> targets)
        : m_text(std::move(text)), m_targets(std::move(targets))
    {
        m_display = XOpenDisplay(nullptr);
        m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(m_display, XInternAtom(m_display, "CLIPBOARD", False), m_window, CurrentTime);
        XSync(m_display, False);
        m_thread = std::thread([this] { serve(); });
    }

    ~ClipboardOwner()
    {
        m_stop.store(true);
        m_thread.join();
        XDestroyWindow(m_display, m_window);
        XCloseDisplay(m_display);
    }

private:
    void serve()
    {
        while (!m_stop.load()) {
            while (XPending(m_display) > 0) {
                XEvent event;
                XNextEvent(m_display, &event);
                if (event.type == SelectionRequest)
                    answer(event.xselectionrequest);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    void answer(const XSelectionRequestEvent& request)
    {
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.property = None;
        reply.time = request.time;
        for (const std::string& target : m_targets) {
            if (XInternAtom(m_display, target.c_str(), False) != request.target)
                continue;
            XChangeProperty(m_display, request.requestor, request.property, request.target, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(m_text.data()), static_cast<int>(m_text.size()));
            reply.property = request.property;
        }
        XEvent event{};
        event.xselection = reply;
        XSendEvent(m_display, request.requestor, False, NoEventMask, &event);
        XFlush(m_display);
    }

    std::string m_text;
    std::vector<std::string> m_targets;
    Display* m_display{ nullptr };
    Window m_window{ 0 };
    std::thread m_thread;
    std::atomic<bool> m_stop{ false };
};

using ManagedWindowTest = PrivateWindowFixture<true>;

TEST_F(ManagedWindowTest, MoveAndResizeKeepTheClientAreaWhereItWasPut)
{
    ASSERT_NO_FATAL_FAILURE(showWindow());
    g_window.move(Point(100, 120));
    ASSERT_TRUE(pumpUntil([] { return g_window.getPosition() == Point(100, 120); }));
    XRectangle rect = s_display->clientRect(s_native);
    EXPECT_EQ(Point(rect.x, rect.y), Point(100, 120));

    // Below the minimum in one dimension: ignored; the next one is carried out.
    g_window.resize(Size(599, 700));
    g_window.resize(Size(700, 500));
    ASSERT_TRUE(pumpUntil([] { return g_window.getSize() == Size(700, 500); }));
    rect = s_display->clientRect(s_native);
    EXPECT_EQ(Point(rect.x, rect.y), Point(100, 120));
    EXPECT_EQ(g_window.getPosition(), Point(100, 120));
    EXPECT_EQ(Size(rect.width, rect.height), Size(700, 500));

    g_window.resize(g_window.getMinimumSize());
    ASSERT_TRUE(pumpUntil([] { return g_window.getSize() == Size(600, 480); }));
    EXPECT_EQ(g_window.getPosition(), Point(100, 120));
}

TEST_F(ManagedWindowTest, MaximiseWhileHiddenWaitsForShow)
{
    g_window.maximize();
    for (int i = 0; i < 20; ++i)
        pump();
    EXPECT_TRUE(g_window.isMaximized());
    XWindowAttributes attributes{};
    XGetWindowAttributes(client(), s_native, &attributes);
    EXPECT_EQ(attributes.map_state, IsUnmapped);

    ASSERT_NO_FATAL_FAILURE(showWindow());
    ASSERT_TRUE(pumpUntil([] { return g_window.isMaximized() && g_window.getWidth() > 1000; }));
    EXPECT_TRUE(s_display->hasState(s_native, "_NET_WM_STATE_MAXIMIZED_VERT"));
    EXPECT_TRUE(s_display->hasState(s_native, "_NET_WM_STATE_MAXIMIZED_HORZ"));
}

TEST_F(ManagedWindowTest, FullScreenToggleGivesTheOldGeometryBack)
{
    ASSERT_NO_FATAL_FAILURE(showWindow());
    g_window.move(Point(50, 60));
    ASSERT_TRUE(pumpUntil([] { return g_window.getPosition() == Point(50, 60); }));

    g_window.setFullscreen(true);
    // The flag answers at once; a second call with the same value is no change.
    EXPECT_TRUE(g_window.isFullscreen());
    g_window.setFullscreen(true);
    // The manager may tell the new size before the new place.
    ASSERT_TRUE(pumpUntil([] { return g_window.getSize() == Size(1280, 1024) && g_window.getPosition() == Point(0, 0); }));
    EXPECT_TRUE(s_display->hasState(s_native, "_NET_WM_STATE_FULLSCREEN"));
    EXPECT_EQ(g_window.getUnmaximizedPos(), Point(50, 60));

    g_window.setFullscreen(false);
    EXPECT_FALSE(g_window.isFullscreen());
    ASSERT_TRUE(pumpUntil([] {
        return g_window.getSize() == Size(600, 480) && g_window.getPosition() == Point(50, 60);
    }));
    EXPECT_FALSE(s_display->hasState(s_native, "_NET_WM_STATE_FULLSCREEN"));
}

TEST_F(ManagedWindowTest, TitleAndIconBecomeWindowProperties)
{
    g_window.setTitle("Caf\xe9");
    syncWindow();
    EXPECT_EQ(s_display->textProperty(s_native, "_NET_WM_NAME"), "Caf\xc3\xa9");
    EXPECT_EQ(s_display->textProperty(s_native, "WM_NAME"), "Caf\xe9");

    const unsigned char red[4] = { 0xff, 0x00, 0x00, 0x80 };
    const std::string icon = tempPath("icon.png");
    ASSERT_TRUE(writePng(icon, 2, 1, 4, red));
    // The extension may be left out.
    g_window.setIcon(icon.substr(0, icon.size() - 4));
    syncWindow();
    const std::vector<unsigned long> expected{ 2, 1, 0x80ff0000, 0x80ff0000 };
    EXPECT_EQ(s_display->longProperty(s_native, "_NET_WM_ICON"), expected);

    const std::string rgb = tempPath("rgb.png");
    ASSERT_TRUE(writePng(rgb, 2, 1, 3, red));
    g_window.setIcon(rgb);
    EXPECT_TRUE(loggedLine("The app icon must have 4 channels"));
    g_window.setIcon(tempPath("missing"));
    EXPECT_TRUE(loggedLine("unable to load icon file " + tempPath("missing")));
    EXPECT_EQ(s_display->longProperty(s_native, "_NET_WM_ICON"), expected);
    std::filesystem::remove(icon);
    std::filesystem::remove(rgb);
}

TEST_F(ManagedWindowTest, ClipboardTextGoesBothWaysWithAnotherClient)
{
    g_window.setClipboardText("Gr\xfc\xdf");
    EXPECT_EQ(g_window.getClipboardText(), "Gr\xfc\xdf");

    // The other client asks as any desktop program would.
    Display* other = client();
    const Window requestor = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1, 1, 0, 0, 0);
    const Atom property = XInternAtom(other, "TEST_CLIP", False);
    XConvertSelection(other, XInternAtom(other, "CLIPBOARD", False), XInternAtom(other, "UTF8_STRING", False), property,
                      requestor, CurrentTime);
    XEvent event{};
    ASSERT_TRUE(waitUntil([&] { return XCheckTypedWindowEvent(other, requestor, SelectionNotify, &event); },
                          [&] { XSync(other, False); }));
    ASSERT_EQ(event.xselection.property, property);
    EXPECT_EQ(s_display->textProperty(requestor, "TEST_CLIP"), "Gr\xc3\xbc\xc3\x9f");
    XDestroyWindow(other, requestor);

    {
        ClipboardOwner owner("caf\xc3\xa9 au lait", { "UTF8_STRING" });
        EXPECT_EQ(g_window.getClipboardText(), "caf\xe9 au lait");
    }
    {
        ClipboardOwner owner("\x89PNG", { "image/png" });
        EXPECT_EQ(g_window.getClipboardText(), "");
    }
}

TEST_F(ManagedWindowTest, VerticalSyncSetsTheSwapInterval)
{
    Display* display = glXGetCurrentDisplay();
    ASSERT_NE(display, nullptr);
    const std::string extensions = glXQueryExtensionsString(display, DefaultScreen(display));
    std::function<unsigned int()> interval;
    using GetSwapIntervalMESA = int (*)();
    if (extensions.find("GLX_EXT_swap_control") != std::string::npos) {
        interval = [display] {
            unsigned int value = 7;
            glXQueryDrawable(display, glXGetCurrentDrawable(), GLX_SWAP_INTERVAL_EXT, &value);
            return value;
        };
    } else if (auto get = reinterpret_cast<GetSwapIntervalMESA>(
                   glXGetProcAddress(reinterpret_cast<const GLubyte*>("glXGetSwapIntervalMESA")));
               get && extensions.find("GLX_MESA_swap_control") != std::string::npos) {
        interval = [get] { return static_cast<unsigned int>(get()); };
    }

    const size_t lines = g_logger.getLastMessages().size();
    g_window.setVerticalSync(true);
    EXPECT_TRUE(g_window.isVerticalSyncEnabled());
    if (!interval) {
        // Xvfb's renderer: nothing to switch, and nothing said about it.
        EXPECT_EQ(g_logger.getLastMessages().size(), lines);
        return;
    }
    EXPECT_EQ(interval(), 1u);
    g_window.setVerticalSync(false);
    EXPECT_FALSE(g_window.isVerticalSyncEnabled());
    EXPECT_EQ(interval(), 0u);
}

using UnmanagedWindowTest = PrivateWindowFixture<false>;

TEST_F(UnmanagedWindowTest, FullScreenAndMaximiseTakeTheScreenThemselves)
{
    ASSERT_NO_FATAL_FAILURE(showWindow());
    g_window.move(Point(40, 30));
    ASSERT_TRUE(pumpUntil([] { return g_window.getPosition() == Point(40, 30); }));

    g_window.setFullscreen(true);
    ASSERT_TRUE(pumpUntil([] { return g_window.getSize() == Size(1280, 1024) && g_window.getPosition() == Point(0, 0); }));
    g_window.setFullscreen(false);
    ASSERT_TRUE(pumpUntil([] {
        return g_window.getSize() == Size(600, 480) && g_window.getPosition() == Point(40, 30);
    }));

    g_window.maximize();
    ASSERT_TRUE(pumpUntil([] { return g_window.isMaximized() && g_window.getSize() == Size(1280, 1024); }));
}

TEST_F(UnmanagedWindowTest, TitleBarColourIsANoOpWithItsLogLine)
{
    // Debug lines are dropped; what matters is that nothing else happens.
    const size_t lines = g_logger.getLastMessages().size();
    g_window.setTitleBarColor(Color(1.0f, 1.0f, 1.0f, 1.0f));
    pump();
    EXPECT_EQ(g_logger.getLastMessages().size(), lines);
}

}
