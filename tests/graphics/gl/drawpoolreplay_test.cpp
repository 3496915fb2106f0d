#include "glfixture.h"

#include "graphics/drawpool/drawpoolmanager.h"
#include "graphics/textures/texturemanager.h"

namespace {

ImagePtr solidImage(int width, int height, uint32_t rgba)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, rgba);
    return std::make_shared<Image>(Size(width, height), 4, reinterpret_cast<const uint8_t*>(pixels.data()));
}

}

using DrawPoolReplayTest = WindowPoolFixture;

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
    EXPECT_TRUE(near(windowPixel(50, 50), { 255, 0, 0 }));
    EXPECT_TRUE(near(windowPixel(210, 210), { 0, 255, 0 }));
    EXPECT_TRUE(near(windowPixel(150, 150), { 0, 0, 0 }));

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
    EXPECT_TRUE(near(windowPixel(210, 210), { 0, 255, 0 }));
    EXPECT_TRUE(near(windowPixel(231, 231), { 0, 255, 0 }));
    EXPECT_TRUE(near(windowPixel(232, 232), { 0, 0, 0 }));
}

TEST_F(DrawPoolReplayTest, TheLastColourOfAFrameDoesNotTintTheLayer)
{
    // The layer's own frame buffer goes to the window after the frame's
    // last draw, a red one here; green stays green, frame after frame.
    for (int frame = 0; frame < 2; ++frame) {
        g_drawPool.get(DrawPoolForeground)->repaint();
        g_drawPool.preDraw(DrawPoolForeground, [&] {
            g_drawPool.addFilledRect(Rect(0, 0, 100, 100), Color(0xFF00FF00u));
            g_drawPool.addFilledRect(Rect(200, 200, 10, 10), Color(0xFF0000FFu));
        });
        clearAll(0, 0, 0, 0);
        drawFrame();
        EXPECT_TRUE(near(windowPixel(50, 50), { 0, 255, 0 })) << frame;
        EXPECT_TRUE(near(windowPixel(205, 205), { 255, 0, 0 })) << frame;
    }
}
