#include "graphics/gl/glfixture.h"
#include "game/map/gl/minimapscene.h"
#include "game/map/gl/referencepicture.h"

#include "game/base/gameconfig.h"
#include "game/map/minimap/minimap.h"
#include "graphics/textures/image.h"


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
};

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

} // namespace
