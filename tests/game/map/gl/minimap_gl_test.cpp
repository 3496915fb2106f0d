#include "graphics/gl/glfixture.h"
#include "game/map/gl/minimapscene.h"
#include "game/map/gl/referencepicture.h"

#include "game/base/gameconfig.h"
#include "game/map/minimap/minimap.h"
#include "graphics/textures/image.h"

#include <GL/glew.h>

#include <vector>


namespace {

class MinimapGlTest : public WindowPoolFixture
{
protected:
    void SetUp() override
    {
        WindowPoolFixture::SetUp();
        g_gameConfig = GameConfig();
        g_minimap.init();
    }
    void TearDown() override
    {
        g_minimap.clean();
        g_drawPool.resetSelectedPool();
        WindowPoolFixture::TearDown();
    }

    // The minimap drawn into the window's top-left 160 × 160, read back.
    std::vector<uint8_t> drawnPicture(float scale)
    {
        g_drawPool.select(DrawPoolForeground);
        DrawPool& pool = *g_drawPool.get(DrawPoolForeground);
        pool.resetState();
        g_minimap.draw(Rect(16, 16, 128, 128), Position(100, 100, 7), scale, Color(10, 20, 30));
        pool.publishFrame();
        clearAll(0, 0, 0, 0);
        drawFrame();
        std::vector<uint8_t> pixels(160 * 160 * 4);
        glReadPixels(0, m_window.height - 160, 160, 160, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
};

void repaintMinimapScene()
{
    const auto paint = [](int x, int y, uint8_t color) {
        const MinimapTileSource seen{ color, true, true, 100 };
        g_minimap.updateTile(Position(x, y, 7), &seen);
    };
    for (int x = 82; x <= 99; ++x)
        for (int y = 88; y <= 101; ++y)
            paint(x, y, static_cast<uint8_t>(1 + (x * 7 + y * 3) % 215));
    paint(69, 100, 255);
}

TEST_F(MinimapGlTest, ADrawnMinimapMatchesItsPicture)
{
    paintMinimapScene();

    g_drawPool.select(DrawPoolForeground);
    DrawPool& pool = *g_drawPool.get(DrawPoolForeground);
    pool.resetState();
    g_minimap.draw(Rect(16, 16, 128, 128), Position(100, 100, 7), 2.0f, Color(10, 20, 30));
    pool.publishFrame();
    drawFrame();

    const ImagePtr expected = referencePicture("minimap_scene.png");
    ASSERT_TRUE(expected);
    ASSERT_EQ(expected->getSize(), Size(160, 160));
    EXPECT_TRUE(matches(expected->getPixels().data(), expected->getSize()));
}

// A repainted block writes over its texture: what shows, at full size and
// from the smaller levels, is what a block built anew shows.
TEST_F(MinimapGlTest, ARepaintedBlockShowsAsOneBuiltAnew)
{
    for (const float scale : { 2.0f, 0.5f, 0.25f }) {
        g_minimap.clean();
        paintMinimapScene();
        // Twice: a pool with a frame buffer keeps its image while the next
        // frame hashes the same, so the repaint must change that hash.
        drawnPicture(scale);
        drawnPicture(scale);
        const TexturePtr before = g_minimap.findBlock(Position(90, 90, 7))->getTexture();
        ASSERT_TRUE(before);
        repaintMinimapScene();
        const std::vector<uint8_t> repainted = drawnPicture(scale);
        EXPECT_EQ(g_minimap.findBlock(Position(90, 90, 7))->getTexture(), before) << scale;

        g_minimap.clean();
        paintMinimapScene();
        repaintMinimapScene();
        const std::vector<uint8_t> fresh = drawnPicture(scale);
        EXPECT_NE(g_minimap.findBlock(Position(90, 90, 7))->getTexture(), before) << scale;
        EXPECT_TRUE(repainted == fresh) << "scale " << scale;
    }
}

} // namespace
