#pragma once

// Shared set-up of the display tests: the window, opened once per process,
// recording what it delivers, and an XTest driver aimed at it.

#include <gtest/gtest.h>

#include "app/core/clock.h"
#include "app/core/eventdispatcher.h"
#include "app/platform/platformwindow.h"
// After gtest: the X11 headers define macros such as None.
#include "app/gl/pinnedclock.h"
#include "app/gl/xtestdriver.h"

#include <GL/glx.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <thread>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace windowtest {

constexpr char WindowClass[] = "BASED_ON_VELKA_GAME_ENGINE";
// Other processes' windows open in the middle of the screen; this one keeps
// near the corner, and pointer tests stay clear of the middle.
constexpr Point Origin{ 20, 20 };

// The window the process's GL context draws to: the one it opened.
inline Window ownWindow() { return glXGetCurrentDrawable(); }

inline Point screenOf(const Point& client) { return client + Origin; }

// Tests of several processes share one X server: those that move the pointer
// or the focus take turns. The lock lasts as long as the process; waiting is
// bounded so that one stuck process fails the others instead of hanging them,
// yet long enough for a queue of slow (sanitized, loaded) test processes.
inline int inputDevicesLock()
{
    static const int fd = [] {
        std::string name = "/tmp/qen-xinput";
        if (const char* display = std::getenv("DISPLAY"))
            for (const char* c = display; *c; ++c)
                name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return open((name + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0666);
    }();
    return fd;
}

inline void lockInputDevices()
{
    static const bool locked = [] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
        while (flock(inputDevicesLock(), LOCK_EX | LOCK_NB) != 0) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }();
    ASSERT_TRUE(locked) << "another test process kept the X input devices";
}

struct Recorder
{
    std::vector<InputEvent> events;
    std::vector<InputEvent> heard;
    std::vector<Size> resizes;
    int closes{ 0 };

    void clear()
    {
        events.clear();
        heard.clear();
        resizes.clear();
        closes = 0;
    }
};

inline Recorder& recorder()
{
    static Recorder instance;
    return instance;
}

inline std::vector<InputEvent> keyEvents(const std::vector<InputEvent>& events)
{
    std::vector<InputEvent> result;
    std::copy_if(events.begin(), events.end(), std::back_inserter(result), [](const InputEvent& e) {
        return e.type == Fw::InputKeyDown || e.type == Fw::InputKeyPress || e.type == Fw::InputKeyUp;
    });
    return result;
}

inline std::string typedText(const std::vector<InputEvent>& events)
{
    std::string text;
    for (const auto& e : events)
        if (e.type == Fw::InputKeyText)
            text += e.keyText;
    return text;
}

// The cached clock stands still unless a test moves it.
class WindowFixture : public ::testing::Test
{
protected:

    static void TearDownTestSuite()
    {
        if (s_driver) {
            delete s_driver;
            s_driver = nullptr;
        }
        g_window.terminate();
        g_clock.pinForTesting(-1);
        g_clock.update();
    }

    // Opens the window (hidden) and the driver, once per suite.
    void openWindow()
    {
        ASSERT_NO_FATAL_FAILURE(lockInputDevices());
        setenv("QEN_HEADLESS", "1", 1);
        if (s_driver)
            return;
        g_dispatcher.init();
        g_mainDispatcher.init();
        g_clock.pinForTesting(pinnedMicros());
        g_clock.update();
        g_window.init();
        g_window.setOnInputEvent([](const InputEvent& e) { recorder().events.push_back(e); });
        g_window.setOnResize([](const Size& size) { recorder().resizes.push_back(size); });
        g_window.setOnClose([] { ++recorder().closes; });
        // Listeners stay for good: one for the whole process.
        static const bool listening = [] {
            g_window.addInputListener([](const InputEvent& e) { recorder().heard.push_back(e); });
            return true;
        }();
        (void)listening;
        s_driver = new XTestDriver;
        ASSERT_NE(s_driver->display(), nullptr);
        // Other processes on the display open windows of the same class: the
        // window is the one this process draws to.
        s_native = ownWindow();
        ASSERT_NE(s_native, 0u);
        ASSERT_TRUE(s_driver->isTopLevel(s_native, WindowClass));
        XMoveWindow(s_driver->display(), s_native, Origin.x, Origin.y);
        XSync(s_driver->display(), False);
        ASSERT_TRUE(pumpUntil([] { return g_window.getPosition() == Origin; }));
    }

    void showAndFocus()
    {
        g_window.show();
        ASSERT_TRUE(pumpUntil([] { return g_window.isVisible(); }));
        XSetInputFocus(s_driver->display(), s_native, RevertToParent, CurrentTime);
        XSync(s_driver->display(), False);
        ASSERT_TRUE(pumpUntil([] { return g_window.hasFocus(); }));
    }

    // Puts the pointer on a spot given in client coordinates.
    static void moveTo(const Point& client)
    {
        const Point screen = screenOf(client);
        s_driver->moveTo(screen.x, screen.y);
    }

    static void pump()
    {
        g_clock.update();
        g_window.poll();
    }

    static bool pumpUntil(const std::function<bool()>& done) { return waitFor(done, pump); }

    // Moves the cached clock on and polls once.
    static void step(int64_t millis)
    {
        pinnedMicros() += millis * 1000;
        g_clock.pinForTesting(pinnedMicros());
        pump();
    }

    // Returns once the window has handled everything sent so far: a tap of
    // Pause is sent last and waited for; its events are then dropped from
    // the records.
    void settle()
    {
        auto& rec = recorder();
        const auto isPause = [](const InputEvent& e) { return e.keyCode == Fw::KeyPause; };
        const long events = static_cast<long>(rec.events.size());
        const long heard = static_cast<long>(rec.heard.size());
        s_driver->tap(XK_Pause);
        ASSERT_TRUE(pumpUntil([&] {
            return std::any_of(rec.events.begin() + events, rec.events.end(), [&](const InputEvent& e) {
                return e.type == Fw::InputKeyUp && isPause(e);
            });
        }));
        rec.events.erase(std::remove_if(rec.events.begin() + events, rec.events.end(), isPause), rec.events.end());
        // The tap's key down and key up reach the listeners last.
        for (int i = 0; i < 2 && static_cast<long>(rec.heard.size()) > heard && isPause(rec.heard.back()); ++i)
            rec.heard.pop_back();
    }

    static inline XTestDriver* s_driver{ nullptr };
    static inline Window s_native{ 0 };
};

}
