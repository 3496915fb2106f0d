#pragma once

// The window opened on a display of the test's own (see privatedisplay.h).

#include <gtest/gtest.h>

#include "app/core/clock.h"
#include "app/core/eventdispatcher.h"
#include "app/core/logger.h"
#include "app/platform/platformwindow.h"
// After gtest: the X11 headers define macros such as None.
#include "app/gl/pinnedclock.h"
#include "app/gl/privatedisplay.h"

#include <GL/glx.h>
#include <X11/extensions/Xfixes.h>
#include <png.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace windowtest {

constexpr char PrivateWindowClass[] = "BASED_ON_VELKA_GAME_ENGINE";

inline bool loggedLine(std::string_view text)
{
    const auto& lines = g_logger.getLastMessages();
    return std::any_of(lines.begin(), lines.end(), [&](const auto& line) { return line.message.find(text) != std::string::npos; });
}

// A picture of one colour written as a PNG file.
inline bool writePng(const std::string& path, int width, int height, int channels, const unsigned char rgba[4])
{
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    std::vector<unsigned char> pixels;
    for (int i = 0; i < width * height; ++i)
        pixels.insert(pixels.end(), rgba, rgba + channels);
    return png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
}

template<bool WithWindowManager>
class PrivateWindowFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        setenv("QEN_HEADLESS", "1", 1);
        s_display = std::make_unique<PrivateDisplay>();
        s_started = s_display->start(WithWindowManager);
        if (!s_started)
            return;
        g_dispatcher.init();
        g_mainDispatcher.init();
        g_clock.pinForTesting(pinnedMicros());
        g_clock.update();
    }

    static void TearDownTestSuite()
    {
        s_display.reset();
        g_clock.pinForTesting(-1);
        g_clock.update();
    }

    // Every test gets a new window, hidden and neither maximised nor full screen.
    void SetUp() override
    {
        ASSERT_TRUE(s_started) << "the test's own X server did not start";
        g_clock.pinForTesting(pinnedMicros());
        g_clock.update();
        g_window.init();
        m_opened = true;
        g_window.setOnResize([](const Size&) {});
        g_window.setOnClose([] {});
        g_window.setOnInputEvent([](const InputEvent&) {});
        s_native = s_display->findWindow(PrivateWindowClass);
        ASSERT_NE(s_native, 0u);
    }

    void TearDown() override
    {
        if (m_opened)
            g_window.terminate();
        s_native = 0;
    }

    static void pump()
    {
        g_clock.update();
        g_mainDispatcher.poll();
        g_window.poll();
        XSync(s_display->client(), False);
    }

    static bool pumpUntil(const std::function<bool()>& done) { return waitUntil(done, pump); }

    // Moves the pinned clock on and polls once.
    static void step(int64_t millis)
    {
        pinnedMicros() += millis * 1000;
        g_clock.pinForTesting(pinnedMicros());
        pump();
    }

    static void showWindow()
    {
        g_window.show();
        ASSERT_TRUE(pumpUntil([] { return g_window.isVisible(); }));
    }

    static Display* client() { return s_display->client(); }

    // What the window sent so far has reached the server.
    static void syncWindow()
    {
        if (Display* own = glXGetCurrentDisplay())
            XSync(own, False);
    }

    // Puts the pointer over the window's middle, where its cursor shows.
    static void pointAtWindow()
    {
        XWarpPointer(client(), 0, s_native, 0, 0, 0, 0, g_window.getWidth() / 2, g_window.getHeight() / 2);
        XSync(client(), False);
    }

    // The colour (0xRRGGBB) in the middle of the cursor shown on the screen.
    static unsigned long shownCursorColour()
    {
        // The window's own connection first: what it sent is then in place.
        if (Display* own = glXGetCurrentDisplay())
            XSync(own, False);
        XSync(client(), False);
        XFixesCursorImage* image = XFixesGetCursorImage(client());
        if (!image)
            return 0;
        const unsigned long pixel = image->pixels[(image->height / 2) * image->width + image->width / 2] & 0xffffff;
        XFree(image);
        return pixel;
    }

    static bool showsCursorColour(unsigned long colour)
    {
        return pumpUntil([colour] { return shownCursorColour() == colour; });
    }

    static inline std::unique_ptr<PrivateDisplay> s_display;
    static inline bool s_started{ false };
    static inline Window s_native{ 0 };
    bool m_opened{ false };
};

}
