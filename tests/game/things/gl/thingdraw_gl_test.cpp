#include "graphics/gl/glfixture.h"

#include "game/kit/datwriter.h"
#include "game/kit/spritewriter.h"
#include "game/things/sprites/spritemanager.h"
#include "game/things/types/thingtypemanager.h"
#include "net/gamehook.h"
#include "resources/resourcemanager.h"
#include "resources/resources_support.h"

using namespace qentest;

namespace {

// Thing types of a kit-written 772 .dat and .spr drawn into the real
// foreground pool and read back from the window.
class ThingDrawGlTest : public WindowPoolFixture
{
protected:
    void SetUp() override
    {
        WindowPoolFixture::SetUp();
        g_resources.init(nullptr);
        ASSERT_TRUE(g_resources.addSearchPath(m_data.str(), true));
        g_gameHook = GameHook();
        g_gameHook.setClientVersion(772);
        g_things.init();
    }
    void TearDown() override
    {
        g_sprites.unload();
        g_things.clear();
        g_gameHook = GameHook();
        g_resources.terminate();
        WindowPoolFixture::TearDown();
    }

    TempDir m_data;
};

TEST_F(ThingDrawGlTest, ItemCellsLandWhereTheirSpritesSay)
{
    // Pattern 0: the top half red; pattern 1: all blue.
    const std::string top = SprPixels().solid(0, 512, { 255, 0, 0, 255 }).bytes();
    const std::string blue = SprPixels().solid(0, 1024, { 0, 0, 255, 255 }).bytes();
    writeDiskFile(m_data.path() / "Velka.spr", sprFile(1, { top, blue }));
    DatRecord item = plainDatRecord();
    item.groups.front().patternX = 2;
    item.groups.front().sprites = { 1, 2 };
    writeDiskFile(m_data.path() / "Velka.dat", datFile(1, { 100, 0, 0, 0 }, { item }));
    ASSERT_TRUE(g_things.loadDat("/Velka"));
    ASSERT_TRUE(g_sprites.loadSpr("/Velka"));

    ThingType& type = *g_things.getThingType(100, ThingCategoryItem);
    g_drawPool.preDraw(DrawPoolForeground, [&] {
        type.draw(Point(200, 200), 0, 0, 0, 0, 0, Color::white);
        type.draw(Point(300, 200), 0, 1, 0, 0, 0, Color::white);
    });
    drawFrame();

    EXPECT_TRUE(near(windowPixel(200, 200), { 255, 0, 0 }));
    EXPECT_TRUE(near(windowPixel(231, 215), { 255, 0, 0 }));
    EXPECT_TRUE(near(windowPixel(215, 216), { 0, 0, 0 }));
    EXPECT_TRUE(near(windowPixel(199, 205), { 0, 0, 0 }));
    EXPECT_TRUE(near(windowPixel(232, 205), { 0, 0, 0 }));
    EXPECT_TRUE(near(windowPixel(300, 200), { 0, 0, 255 }));
    EXPECT_TRUE(near(windowPixel(331, 231), { 0, 0, 255 }));
    EXPECT_TRUE(near(windowPixel(332, 231), { 0, 0, 0 }));
    EXPECT_TRUE(near(windowPixel(300, 232), { 0, 0, 0 }));
}

}
