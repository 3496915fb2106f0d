#include "glfixture.h"

#include "graphics/drawpoolmanager.h"
#include "graphics/texturemanager.h"
#include "app/platform/platformwindow.h"

namespace {

ImagePtr solidImage(int width, int height, uint32_t rgba)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, rgba);
    return std::make_shared<Image>(Size(width, height), 4, reinterpret_cast<const uint8_t*>(pixels.data()));
}

}

// The main thread replays the pools into the window, read back from its
// back buffer.
class DrawPoolReplayTest : public GlFixture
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

    std::vector<int> pixel(int x, int y) const
    {
        uint8_t rgba[4] = {};
        glReadPixels(x, m_window.height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return { rgba[0], rgba[1], rgba[2], rgba[3] };
    }

    Size m_window;
    void TearDown() override
    {
        g_drawPool.terminate();
        g_mainDispatcher.poll();
        GlFixture::TearDown();
    }

    void drawFrame()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        g_drawPool.draw();
    }
};

TEST_F(DrawPoolReplayTest, ForegroundShowsRectsAndTextures)
{
    auto texture = std::make_shared<Texture>(solidImage(16, 16, 0xFF00FF00));
    texture->applyParameters();
    auto build = [&] {
        g_drawPool.preDraw(DrawPoolForeground, [&] {
            g_drawPool.addFilledRect(Rect(0, 0, 100, 100), Color(0xFF0000FFu));
            g_drawPool.addTexturedRect(Rect(200, 200, 32, 32), texture, Rect(0, 0, 16, 16));
        });
    };
    build();
    drawFrame();
    EXPECT_TRUE(near(pixel(50, 50), { 255, 0, 0 }));
    EXPECT_TRUE(near(pixel(210, 210), { 0, 255, 0 }));
    EXPECT_TRUE(near(pixel(150, 150), { 0, 0, 0 }));

    // The texture is in the atlas now; the next frame draws it from there.
    // (The window keeps no alpha: colours only.)
    EXPECT_NE(g_drawPool.getStats().find("cached=1"), std::string::npos) << g_drawPool.getStats();
    {
        const AtlasRegion* region = texture->getAtlasRegion(1);
        ASSERT_NE(region, nullptr);
        ASSERT_TRUE(region->ready);
        ASSERT_NE(region->atlasTexture, nullptr);
    }
    g_drawPool.get(DrawPoolForeground)->repaint();
    build();
    clearAll(0, 0, 0, 0);
    drawFrame();
    EXPECT_TRUE(near(pixel(210, 210), { 0, 255, 0 }));
    EXPECT_TRUE(near(pixel(231, 231), { 0, 255, 0 }));
    EXPECT_TRUE(near(pixel(232, 232), { 0, 0, 0 }));
}
