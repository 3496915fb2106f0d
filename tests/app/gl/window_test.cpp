#include "app/gl/windowfixture.h"

#include <GL/gl.h>
#include <X11/Xatom.h>

#include <array>

using namespace windowtest;

namespace {

class WindowTest : public WindowFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(openWindow());
        recorder().clear();
    }

    int mapState() const
    {
        XWindowAttributes attributes{};
        XGetWindowAttributes(s_driver->display(), s_native, &attributes);
        return attributes.map_state;
    }

    // What the window shows, read from the server: the software renderer
    // keeps no front buffer of its own to read with glReadPixels.
    std::array<unsigned char, 3> shownPixel(const Point& client) const
    {
        XImage* image = XGetImage(s_driver->display(), s_native, client.x, client.y, 1, 1, AllPlanes, ZPixmap);
        if (!image)
            return {};
        const unsigned long pixel = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return { static_cast<unsigned char>((pixel >> 16) & 0xff), static_cast<unsigned char>((pixel >> 8) & 0xff),
                 static_cast<unsigned char>(pixel & 0xff) };
    }
};

TEST_F(WindowTest, OpensHiddenAndShowsWhatIsDrawn)
{
    EXPECT_EQ(g_window.getPlatformType(), "X11-GLX");
    EXPECT_FALSE(g_window.isVisible());
    EXPECT_EQ(mapState(), IsUnmapped);
    EXPECT_EQ(g_window.getSize(), Size(600, 480));
    EXPECT_EQ(g_window.getUnmaximizedSize(), Size(600, 480));
    EXPECT_EQ(g_window.getUnmaximizedPos(), Origin);

    g_window.show();
    ASSERT_TRUE(pumpUntil([] { return g_window.isVisible(); }));
    EXPECT_EQ(mapState(), IsViewable);
    // Showing reports the size even though it did not change.
    EXPECT_EQ(recorder().resizes, std::vector<Size>{ Size(600, 480) });

    struct Case
    {
        float red, green, blue;
        std::array<unsigned char, 3> expected;
    };
    const Case cases[] = {
        { 1.0f, 0.0f, 0.0f, { 255, 0, 0 } },
        { 0.2f, 0.4f, 0.6f, { 51, 102, 153 } },
    };
    for (const Case& c : cases) {
        glViewport(0, 0, g_window.getWidth(), g_window.getHeight());
        glClearColor(c.red, c.green, c.blue, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        g_window.swapBuffers();
        glFinish();
        for (const Point& spot : { Point(10, 10), Point(300, 100) }) {
            const auto pixel = shownPixel(spot);
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(pixel[i], c.expected[i], 1) << "component " << i << " at " << spot.x << ", " << spot.y;
        }
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    g_window.hide();
    ASSERT_TRUE(pumpUntil([] { return !g_window.isVisible(); }));
    EXPECT_EQ(mapState(), IsUnmapped);
    EXPECT_EQ(recorder().resizes.size(), 1u);
}

TEST_F(WindowTest, ReportedSizesAreClampedAndOnlyChangesAreAnnounced)
{
    g_window.show();
    ASSERT_TRUE(pumpUntil([] { return g_window.isVisible(); }));
    recorder().clear();

    struct Case
    {
        Size requested;
        Size stored;
        size_t resizes;
    };
    const Case cases[] = {
        { { 10000, 10 }, { 7680, 32 }, 1 },
        { { 9000, 20 }, { 7680, 32 }, 0 },  // clamps to what it already is
        { { 640, 500 }, { 640, 500 }, 1 },
        { { 600, 480 }, { 600, 480 }, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.requested.width << " x " << c.requested.height);
        recorder().clear();
        XResizeWindow(s_driver->display(), s_native, static_cast<unsigned>(c.requested.width),
                      static_cast<unsigned>(c.requested.height));
        XSync(s_driver->display(), False);
        ASSERT_TRUE(pumpUntil([&] {
            XWindowAttributes attributes{};
            XGetWindowAttributes(s_driver->display(), s_native, &attributes);
            return attributes.width == c.requested.width && g_window.getSize() == c.stored;
        }));
        // Nothing more arrives later for the same change.
        for (int i = 0; i < 20; ++i)
            pump();
        EXPECT_EQ(g_window.getSize(), c.stored);
        EXPECT_EQ(recorder().resizes.size(), c.resizes);
        if (c.resizes) {
            EXPECT_EQ(recorder().resizes.back(), c.stored);
        }
    }
    g_window.hide();
    ASSERT_TRUE(pumpUntil([] { return !g_window.isVisible(); }));
}

TEST_F(WindowTest, FollowsTheWindowManagersStateChanges)
{
    g_window.show();
    ASSERT_TRUE(pumpUntil([] { return g_window.isVisible(); }));
    Display* display = s_driver->display();
    const auto setState = [&](std::vector<const char*> names) {
        std::vector<Atom> atoms;
        for (const char* name : names)
            atoms.push_back(XInternAtom(display, name, False));
        XChangeProperty(display, s_native, XInternAtom(display, "_NET_WM_STATE", False), XA_ATOM, 32,
                        PropModeReplace, reinterpret_cast<unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
        XSync(display, False);
    };

    struct Case
    {
        std::vector<const char*> state;
        bool visible;
        bool maximized;
        size_t resizes;
    };
    const Case cases[] = {
        // Maximised and restored report the size even when it stays.
        { { "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ" }, true, true, 1 },
        { { "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ" }, true, true, 0 },
        // Minimised: not visible, no size.
        { { "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ" }, false, true, 0 },
        { {}, true, false, 1 },
        { { "_NET_WM_STATE_MAXIMIZED_VERT" }, true, false, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state.size() << " states, visible " << c.visible);
        recorder().clear();
        setState(c.state);
        ASSERT_TRUE(pumpUntil([&] { return g_window.isVisible() == c.visible && g_window.isMaximized() == c.maximized; }));
        for (int i = 0; i < 20; ++i)
            pump();
        EXPECT_EQ(recorder().resizes.size(), c.resizes);
    }
    XDeleteProperty(display, s_native, XInternAtom(display, "_NET_WM_STATE", False));
    g_window.hide();
    ASSERT_TRUE(pumpUntil([] { return !g_window.isVisible(); }));
}

TEST_F(WindowTest, CloseButtonAsksToCloseAndKeepsTheWindow)
{
    s_driver->sendDeleteWindow(s_native);
    ASSERT_TRUE(pumpUntil([] { return recorder().closes == 1; }));
    XWindowAttributes attributes{};
    EXPECT_NE(XGetWindowAttributes(s_driver->display(), s_native, &attributes), 0);
}

TEST(WindowLifecycleTest, OpensAgainAfterTerminate)
{
    ASSERT_NO_FATAL_FAILURE(lockInputDevices());
    setenv("QEN_HEADLESS", "1", 1);
    g_dispatcher.init();
    g_mainDispatcher.init();
    XTestDriver driver;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        g_window.init();
        // Other processes' windows of the same class may come and go.
        const Window opened = ownWindow();
        EXPECT_TRUE(driver.isTopLevel(opened, WindowClass));
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        g_window.terminate();
        XSync(driver.display(), False);
        EXPECT_FALSE(driver.isTopLevel(opened, WindowClass));
    }
}

}
