// The progress window on an X server of the test's own, driven by XTest.
// The updater's headers and GoogleTest come before X11's, whose macros
// clash with their names.
#include <gtest/gtest.h>

#include "updater/loopbackhost.h"
#include "updater/signingkey.h"
#include "updater/startup.h"
#include "updater/window/layout.h"
#include "updater/window/paintframe.h"
#include "updater/window/windowui.h"
#include "waitlimit.h"

#include "app/gl/privatedisplay.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

using namespace qen::updater;

namespace {

constexpr char WindowClass[] = "QuennithUpdaterWindow";

ProgressState stateOf(uint32_t phase)
{
    ProgressState state;
    state.phase = phase;
    state.language = "en";
    switch (phase) {
    case 0: state.status = "updater.checking"; break;
    case 2: state.status = "updater.installing"; break;
    case 3: state.status = "updater.uptodate"; break;
    case 4:
        state.status = "updater.error.title";
        state.detail = "updater.error.http";
        break;
    default: break;
    }
    return state;
}

class UpdaterWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.start(false));
        m_display = m_server.client();
        m_root = DefaultRootWindow(m_display);
        // The pointer waits in the corner, off the window.
        XTestFakeMotionEvent(m_display, 0, 0, 0, 0);
        XSync(m_display, False);
    }
    void TearDown() override
    {
        if (m_ui)
            m_ui->close();
        m_ui.reset();
    }

    void open(const WindowUiOptions& options = {})
    {
        bool shown = false;
        m_ui = makeUpdaterUi(shown, options);
        ASSERT_TRUE(shown);
        m_window = m_server.findWindow(WindowClass);
        ASSERT_NE(m_window, 0u);
    }
    void show(const ProgressState& state)
    {
        m_state = state;
        m_ui->update(state);
    }

    XRectangle rect() const { return m_server.clientRect(m_window); }

    // Pixels of the window's part on the screen that differ from the painted
    // frame by more than 1 in any channel; where the card is cut away only
    // the shape counts.
    int mismatches(bool withAlpha, int32_t scale = 1) const
    {
        Canvas canvas;
        if (!paintFrame(m_state, FrameInput{ scale }, canvas))
            return -1;
        const XRectangle at = rect();
        if (at.width != canvas.width || at.height != canvas.height)
            return -1;
        const int left = std::max(0, -at.x);
        const int top = std::max(0, -at.y);
        const int right = std::min<int>(canvas.width, DisplayWidth(m_display, 0) - at.x);
        const int bottom = std::min<int>(canvas.height, DisplayHeight(m_display, 0) - at.y);
        if (right <= left || bottom <= top)
            return -1;
        XImage* image = XGetImage(m_display, m_window, left, top, static_cast<unsigned>(right - left),
                                  static_cast<unsigned>(bottom - top), AllPlanes, ZPixmap);
        if (!image)
            return -1;
        int wrong = 0;
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                const uint8_t* want = canvas.pixels.data() + (static_cast<size_t>(y) * canvas.width + x) * 4;
                if (!withAlpha && want[3] != 255)
                    continue;
                const unsigned long pixel = XGetPixel(image, x - left, y - top);
                const int got[4] = { static_cast<int>(pixel >> 16 & 255), static_cast<int>(pixel >> 8 & 255),
                                     static_cast<int>(pixel & 255), withAlpha ? static_cast<int>(pixel >> 24 & 255) : 255 };
                for (int c = 0; c < 4; ++c)
                    wrong += std::abs(got[c] - want[c]) > 1 ? 1 : 0;
            }
        }
        XDestroyImage(image);
        return wrong;
    }
    bool showsFrame(bool withAlpha, int32_t scale = 1) const
    {
        return windowtest::waitUntil([&] { return mismatches(withAlpha, scale) == 0; }, [] {});
    }

    // Pointer actions at window coordinates.
    void moveTo(int x, int y)
    {
        const XRectangle at = rect();
        XTestFakeMotionEvent(m_display, 0, at.x + x, at.y + y, 0);
        XSync(m_display, False);
    }
    void button(bool press)
    {
        XTestFakeButtonEvent(m_display, 1, press, 0);
        XSync(m_display, False);
    }
    void clickOn(uint32_t id)
    {
        const Rect target = buttonRect(id);
        moveTo(target.left + target.width / 2, target.top + target.height / 2);
        button(true);
        button(false);
    }
    Rect buttonRect(uint32_t id) const
    {
        for (const LayoutButton& b : layoutWindow(m_state, 1).buttons) {
            if (b.id == id)
                return { b.left, b.top, b.width, b.height };
        }
        ADD_FAILURE() << "no button " << id;
        return {};
    }
    void key(KeySym symbol)
    {
        const KeyCode code = XKeysymToKeycode(m_display, symbol);
        XTestFakeKeyEvent(m_display, code, True, 0);
        XTestFakeKeyEvent(m_display, code, False, 0);
        XSync(m_display, False);
    }
    void askToClose()
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = m_window;
        event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
        XSendEvent(m_display, m_window, False, NoEventMask, &event);
        XSync(m_display, False);
    }

    // The next request, once the window has had time to handle what was sent.
    int32_t request()
    {
        int32_t taken = 0;
        windowtest::waitUntil([&] { return (taken = m_ui->takeCancelRequest()) != 0; }, [] {},
                              std::chrono::milliseconds(2000));
        return taken;
    }
    // No request: what the window got in the meantime has been handled.
    int32_t settledRequest()
    {
        std::this_thread::sleep_for(testwait::scaled(std::chrono::milliseconds(300)));
        return m_ui->takeCancelRequest();
    }

    void setRootText(const char* name, const std::string& text)
    {
        XChangeProperty(m_display, m_root, XInternAtom(m_display, name, False), XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
        XSync(m_display, False);
    }

    windowtest::PrivateDisplay m_server;
    Display* m_display{ nullptr };
    Window m_root{ 0 };
    Window m_window{ 0 };
    ProgressState m_state;
    std::unique_ptr<IUpdaterUi> m_ui;
};

TEST_F(UpdaterWindow, ShowsTheCanvasCentredWithoutAFrameOnBothVisuals)
{
    for (const bool compositor : { false, true }) {
        SCOPED_TRACE(compositor ? "with a compositor" : "without a compositor");
        Window owner = 0;
        if (compositor) {
            // The test owns the compositor's selection and names a work area.
            owner = XCreateSimpleWindow(m_display, m_root, 0, 0, 1, 1, 0, 0, 0);
            XSetSelectionOwner(m_display, XInternAtom(m_display, "_NET_WM_CM_S0", False), owner, CurrentTime);
            const long area[4] = { 100, 50, 800, 600 };
            XChangeProperty(m_display, m_root, XInternAtom(m_display, "_NET_WORKAREA", False), XA_CARDINAL, 32,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(area), 4);
            XSync(m_display, False);
        }
        open();
        show(stateOf(3));

        const XRectangle at = rect();
        EXPECT_EQ(at.width, 504);
        EXPECT_EQ(at.height, 324);
        // In the work area when one is named, else on the 1280 x 1024 screen.
        EXPECT_EQ(at.x, compositor ? 100 + (800 - 504) / 2 : (1280 - 504) / 2);
        EXPECT_EQ(at.y, compositor ? 50 + (600 - 324) / 2 : (1024 - 324) / 2);
        const auto motif = m_server.longProperty(m_window, "_MOTIF_WM_HINTS");
        ASSERT_EQ(motif.size(), 5u);
        EXPECT_EQ(motif[0] & 2, 2u);
        EXPECT_EQ(motif[2], 0u);

        XWindowAttributes attributes{};
        XGetWindowAttributes(m_display, m_window, &attributes);
        EXPECT_EQ(attributes.depth, compositor ? 32 : 24);
        EXPECT_TRUE(showsFrame(compositor)) << mismatches(compositor) << " channels differ";

        // The opaque card loses its transparent corners.
        int count = 0;
        int order = 0;
        XRectangle* shape = XShapeGetRectangles(m_display, m_window, ShapeBounding, &count, &order);
        auto inShape = [&](int x, int y) {
            for (int i = 0; i < count; ++i) {
                if (x >= shape[i].x && x < shape[i].x + shape[i].width && y >= shape[i].y
                    && y < shape[i].y + shape[i].height)
                    return true;
            }
            return false;
        };
        EXPECT_TRUE(inShape(252, 162));
        EXPECT_EQ(inShape(0, 0), compositor);
        EXPECT_EQ(inShape(12, 12), compositor);
        if (shape)
            XFree(shape);

        m_ui->close();
        m_ui.reset();
        if (owner)
            XDestroyWindow(m_display, owner);
        XDeleteProperty(m_display, m_root, XInternAtom(m_display, "_NET_WORKAREA", False));
        XSync(m_display, False);
    }
}

TEST_F(UpdaterWindow, ClicksCountOnlyWhenPressAndReleaseMeetOnOneEnabledButton)
{
    open();
    show(stateOf(3));
    ASSERT_TRUE(showsFrame(false));
    clickOn(static_cast<uint32_t>(UiRequest::Play));
    EXPECT_EQ(request(), static_cast<int32_t>(UiRequest::Play));
    clickOn(static_cast<uint32_t>(UiRequest::Cancel));
    EXPECT_EQ(request(), static_cast<int32_t>(UiRequest::Cancel));

    // Pressed on Play, released over Cancel: nothing.
    const Rect play = buttonRect(static_cast<uint32_t>(UiRequest::Play));
    const Rect cancel = buttonRect(static_cast<uint32_t>(UiRequest::Cancel));
    moveTo(play.left + 4, play.top + 4);
    button(true);
    moveTo(cancel.left + 4, cancel.top + 4);
    button(false);
    EXPECT_EQ(settledRequest(), 0);

    // Two clicks before a poll: the second one is what the poll gets, once.
    clickOn(static_cast<uint32_t>(UiRequest::Cancel));
    clickOn(static_cast<uint32_t>(UiRequest::Play));
    EXPECT_EQ(settledRequest(), static_cast<int32_t>(UiRequest::Play));
    EXPECT_EQ(m_ui->takeCancelRequest(), 0);

    show(stateOf(4));
    ASSERT_TRUE(showsFrame(false));
    clickOn(static_cast<uint32_t>(UiRequest::Retry));
    EXPECT_EQ(request(), static_cast<int32_t>(UiRequest::Retry));

    // Without a window manager the banner moves the window itself.
    const XRectangle before = rect();
    moveTo(100, 60);
    button(true);
    moveTo(140, 90);
    button(false);
    EXPECT_TRUE(windowtest::waitUntil([&] { return rect().x == before.x + 40 && rect().y == before.y + 30; }, [] {}));
    EXPECT_EQ(settledRequest(), 0);
}

TEST_F(UpdaterWindow, KeysAndCloseRequestsFollowTheEnabledButtons)
{
    open();
    const struct
    {
        uint32_t phase;
        int32_t enter;
        int32_t cancel;  // Escape, the close request and the close box
    } cases[] = {
        { 4, static_cast<int32_t>(UiRequest::Retry), static_cast<int32_t>(UiRequest::Cancel) },
        { 3, static_cast<int32_t>(UiRequest::Play), static_cast<int32_t>(UiRequest::Cancel) },
        { 0, 0, static_cast<int32_t>(UiRequest::Cancel) },
        { 2, 0, 0 },  // installing: nothing may stop it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("phase " + std::to_string(c.phase));
        show(stateOf(c.phase));
        // The state and the keys reach the window on different ways.
        std::this_thread::sleep_for(testwait::scaled(std::chrono::milliseconds(200)));
        key(XK_Return);
        EXPECT_EQ(c.enter ? request() : settledRequest(), c.enter);
        key(XK_Escape);
        EXPECT_EQ(c.cancel ? request() : settledRequest(), c.cancel);
        askToClose();
        EXPECT_EQ(c.cancel ? request() : settledRequest(), c.cancel);
        const Rect closeBox = layoutWindow(m_state, 1).closeBox;
        moveTo(closeBox.left + closeBox.width / 2, closeBox.top + closeBox.height / 2);
        button(true);
        button(false);
        EXPECT_EQ(c.cancel ? request() : settledRequest(), c.cancel);
    }
}

TEST_F(UpdaterWindow, ScaleFollowsXftDpiAndKeepsTheCentre)
{
    setRootText("RESOURCE_MANAGER", "Xft.antialias:\t1\nXft.dpi:\t192\n");
    open();
    show(stateOf(3));
    const XRectangle first = rect();
    EXPECT_EQ(first.width, 1008);
    EXPECT_EQ(first.height, 648);
    EXPECT_EQ(first.x, (1280 - 1008) / 2);
    EXPECT_EQ(first.y, (1024 - 648) / 2);
    EXPECT_TRUE(showsFrame(false, 2)) << mismatches(false, 2) << " channels differ";

    setRootText("RESOURCE_MANAGER", "Xft.dpi:\t288\n");
    ASSERT_TRUE(windowtest::waitUntil([&] { return rect().width == 1512; }, [] {}));
    const XRectangle second = rect();
    EXPECT_EQ(second.height, 972);
    EXPECT_EQ(second.x + second.width / 2, first.x + first.width / 2);
    EXPECT_EQ(second.y + second.height / 2, first.y + first.height / 2);
    EXPECT_TRUE(showsFrame(false, 3)) << mismatches(false, 3) << " channels differ";
}

TEST_F(UpdaterWindow, ALateWindowNeverShowsAndClosingJoinsEveryWay)
{
    XSelectInput(m_display, m_root, SubstructureNotifyMask);
    XSync(m_display, False);
    WindowUiOptions late;
    late.readyTimeoutMs = 50;
    late.beforeShow = [] { std::this_thread::sleep_for(std::chrono::milliseconds(400)); };
    bool shown = true;
    auto ui = makeUpdaterUi(shown, late);
    EXPECT_FALSE(shown);
    ui->update(stateOf(3));
    EXPECT_EQ(ui->takeCancelRequest(), 0);
    ui->close();
    ui->close();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    XSync(m_display, False);
    bool created = false;
    while (XPending(m_display)) {
        XEvent event;
        XNextEvent(m_display, &event);
        EXPECT_NE(event.type, MapNotify);
        created = created || event.type == CreateNotify;
    }
    EXPECT_TRUE(created);  // it came up, just too late

    // A live window closes twice too, and no display at all gives the stand-in.
    open();
    m_ui->close();
    m_ui->close();
    const std::string display = std::getenv("DISPLAY");
    ::unsetenv("DISPLAY");
    auto none = makeUpdaterUi(shown);
    ::setenv("DISPLAY", display.c_str(), 1);
    EXPECT_FALSE(shown);
    EXPECT_EQ(none->takeCancelRequest(), 0);
    none->close();
}

// The player's Escape while the download host keeps the manifest's answer:
// the whole run ends with 0 at once instead of after the time-outs.
TEST_F(UpdaterWindow, EscapeWhileTheManifestHangsEndsTheRun)
{
    updatertest::Holdback holdback;
    updatertest::LoopbackHost host([&holdback](httplib::Server& server) {
        server.Get("/api/v1/client/manifest", [&holdback](const httplib::Request&, httplib::Response& response) {
            holdback.hold();
            response.status = 503;
        });
    });
    updatertest::ReleaseAtEnd release{ holdback };
    updatertest::SigningKey signer;
    UpdaterSettings settings;
    settings.host = "127.0.0.1:" + std::to_string(host.port());
    settings.exeName = "quennith";
    std::copy(signer.publicKey(), signer.publicKey() + 32, settings.publicKey.begin());
    const auto folder = std::filesystem::temp_directory_path() / ("qen-updater-escape-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "quennith", std::ios::binary) << "this build";

    StartupSeams seams;
    seams.caPem = host.caPem();
    seams.exePath = (folder / "quennith").string();
    seams.cachePath = (folder / "updater-cache.json").string();
    seams.log = [](const std::string&) {};
    seams.warn = [](const std::string&, const std::string& text) { ADD_FAILURE() << "a warning: " << text; };
    int result = -2;
    std::thread run([&] {
        std::vector<std::string> args{ "quennith" };
        result = runStartupUpdater(args, parseStartupOptions(args), "20240315-0a1b2c3d-linux", settings, seams);
    });
    ASSERT_TRUE(holdback.waitArrived());
    m_window = m_server.findWindow(WindowClass);
    EXPECT_NE(m_window, 0u);
    std::this_thread::sleep_for(testwait::scaled(std::chrono::milliseconds(200)));
    const auto pressed = std::chrono::steady_clock::now();
    key(XK_Escape);
    run.join();
    EXPECT_EQ(result, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - pressed, testwait::scaled(std::chrono::milliseconds(1000)));
    std::filesystem::remove_all(folder);
}

} // namespace
