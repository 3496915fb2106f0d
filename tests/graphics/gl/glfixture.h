#pragma once

#include "app/core/clock.h"
#include "app/core/eventdispatcher.h"
#include "app/platform/platformwindow.h"
#include "graphics/drawpool/drawpoolmanager.h"
#include "graphics/painter/glcounters.h"
#include "graphics/painter/graphics.h"
#include "graphics/painter/painter.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

// The window (hidden) with graphics started, once per test process, and an
// 800 × 600 offscreen target whose pixels read back reliably under Xvfb.
class GlFixture : public testing::Test
{
protected:
    static constexpr int Width = 800;
    static constexpr int Height = 600;
    static constexpr int64_t StartMicros = 5'000'000;

    static void SetUpTestSuite()
    {
        setenv("QEN_HEADLESS", "1", 1);
        g_dispatcher.init();
        g_mainDispatcher.init();
        g_clock.pinForTesting(StartMicros);
        g_clock.update();
        g_window.init();
        g_graphics.init();
    }

    static void TearDownTestSuite()
    {
        g_mainDispatcher.poll();
        g_graphics.terminate();
        g_mainDispatcher.poll();
        // The window stays open until exit: closing the display unloads the
        // GL driver, and its leaks then lose the names the suppressions match.
        g_clock.pinForTesting(-1);
        g_clock.update();
    }

    void SetUp() override
    {
        glGenTextures(1, &m_targetTexture);
        glBindTexture(GL_TEXTURE_2D, m_targetTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, Width, Height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &m_target);
        glBindFramebuffer(GL_FRAMEBUFFER, m_target);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_targetTexture, 0);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        glBindTexture(GL_TEXTURE_2D, 0);
        g_painter->setTexture(0, 0);
        g_painter->setResolution(Size(Width, Height));
        g_painter->resetState();
        g_painter->setColor(Color(0xFFFFFFFFu));
        g_painter->refreshState();
        clearAll(0, 0, 0, 0);
    }

    void TearDown() override
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &m_target);
        glDeleteTextures(1, &m_targetTexture);
    }

    // Clears every channel, alpha included, whatever the painter's mask.
    static void clearAll(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
    {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        g_painter->refreshState();
    }

    // RGBA of a pixel in top-left coordinates.
    static std::vector<int> pixel(int x, int y)
    {
        uint8_t rgba[4] = {};
        glReadPixels(x, Height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return { rgba[0], rgba[1], rgba[2], rgba[3] };
    }

    static std::string text(const std::vector<int>& values)
    {
        std::string out = "(";
        for (size_t i = 0; i < values.size(); ++i)
            out += (i ? "," : "") + std::to_string(values[i]);
        return out + ")";
    }

    static testing::AssertionResult near(const std::vector<int>& got, const std::vector<int>& want, int tolerance = 1)
    {
        for (size_t i = 0; i < want.size(); ++i) {
            if (i >= got.size() || std::abs(got[i] - want[i]) > tolerance)
                return testing::AssertionFailure() << "got " << text(got) << " want " << text(want);
        }
        return testing::AssertionSuccess();
    }

    static GLuint makeTexture(int width, int height, uint32_t rgba)
    {
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, rgba);
        GLuint id = 0;
        glGenTextures(1, &id);
        glBindTexture(GL_TEXTURE_2D, id);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        g_painter->refreshState();
        return id;
    }

    GLuint m_target{ 0 };
    GLuint m_targetTexture{ 0 };
};

// The draw pools replayed into the window, read back from its back buffer.
class WindowPoolFixture : public GlFixture
{
protected:
    void SetUp() override
    {
        GlFixture::SetUp();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        m_window = g_window.getSize();
        g_drawPool.init(32);
        g_graphics.resize(m_window);
        g_drawPool.get(DrawPoolForeground)->resizeFrameBuffer(m_window);
        clearAll(0, 0, 0, 0);
    }

    void TearDown() override
    {
        g_drawPool.terminate();
        g_mainDispatcher.poll();
        GlFixture::TearDown();
    }

    // The window keeps no alpha: colours only.
    std::vector<int> windowPixel(int x, int y) const
    {
        uint8_t rgba[4] = {};
        glReadPixels(x, m_window.height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return { rgba[0], rgba[1], rgba[2] };
    }

    static void drawFrame()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        g_drawPool.draw();
    }

    // The window's top-left corner against an RGBA picture of the same
    // size, ±1 a channel, the first mismatches reported.
    testing::AssertionResult matches(const uint8_t* rgba, const Size& size) const
    {
        int wrong = 0;
        testing::AssertionResult result = testing::AssertionSuccess();
        for (int y = 0; y < size.height; ++y) {
            for (int x = 0; x < size.width; ++x) {
                const uint8_t* p = &rgba[(static_cast<size_t>(y) * size.width + x) * 4];
                const testing::AssertionResult same = near(windowPixel(x, y), { p[0], p[1], p[2] });
                if (!same && ++wrong <= 5)
                    result = testing::AssertionFailure() << result.message() << "at " << x << "," << y << ": " << same.message() << "; ";
            }
        }
        if (wrong == 0)
            return testing::AssertionSuccess();
        return result << wrong << " pixels differ";
    }

    Size m_window;
};
