#include "graphics/gl/glfixture.h"

#include "game/base/gameconfig.h"
#include "game/kit/fixturetypes.h"
#include "game/kit/gamescript.h"
#include "game/kit/spritewriter.h"
#include "game/map/gl/referencepicture.h"
#include "game/map/widgets/uicreature.h"
#include "game/map/widgets/uigraph.h"
#include "game/map/widgets/uiitem.h"
#include "game/map/widgets/uiprogressrect.h"
#include "game/map/widgets/uisprite.h"
#include "game/things/sprites/spritemanager.h"
#include "game/things/types/thingtypemanager.h"
#include "graphics/fontfixtures.h"
#include "graphics/text/fontmanager.h"
#include "graphics/textures/texture.h"
#include "net/gamehook.h"
#include "resources/resourcemanager.h"
#include "resources/resources_support.h"

#include <memory>
#include <optional>
#include <vector>

namespace {

class GameWidgetsGlTest : public WindowPoolFixture
{
protected:
    void SetUp() override
    {
        WindowPoolFixture::SetUp();
        g_resources.init(nullptr);
        ASSERT_TRUE(g_resources.addSearchPath(m_data.str(), true));
    }
    void TearDown() override
    {
        // Geometry changes post work that holds the widgets.
        g_dispatcher.poll();
        g_fonts.clearFonts();
        g_things.clear();
        g_gameConfig = GameConfig();
        g_gameHook = GameHook();
        m_script.reset();
        g_sprites.unload();
        g_resources.terminate();
        WindowPoolFixture::TearDown();
    }

    template<typename W>
    void drawWidget(const std::shared_ptr<W>& widget)
    {
        g_drawPool.preDraw(DrawPoolForeground, [&] { widget->drawSelf(DrawPoolForeground); });
        drawFrame();
    }

    qentest::TempDir m_data;
    std::optional<qentest::GameScript> m_script;
};

TEST_F(GameWidgetsGlTest, AWipeAt30PercentCoversWhatIsLeft)
{
    auto wipe = std::make_shared<UIProgressRect>();
    wipe->setRect(Rect(20, 20, 41, 41));
    wipe->setBackgroundColor(Color(255, 0, 0));
    wipe->setPercent(30);
    drawWidget(wipe);
    // Passed: the top-right sector from 12 o'clock to about 4 o'clock.
    for (const auto& [x, y] : { std::pair{ 45, 22 }, { 58, 25 }, { 58, 40 } })
        EXPECT_TRUE(near(windowPixel(x, y), { 0, 0, 0 })) << x << "," << y;
    // Left: the bottom, the left side and the top-left.
    for (const auto& [x, y] : { std::pair{ 40, 58 }, { 22, 40 }, { 25, 22 }, { 55, 58 } })
        EXPECT_TRUE(near(windowPixel(x, y), { 255, 0, 0 })) << x << "," << y;
    // Beyond the widget nothing.
    EXPECT_TRUE(near(windowPixel(70, 70), { 0, 0, 0 }));
}

TEST_F(GameWidgetsGlTest, ASpriteFillsThePaddingRectInItsColour)
{
    qentest::writeDiskFile(m_data.path() / "s.spr", qentest::sprFile(1, { qentest::SprPixels().solid(0, 1024, { 200, 10, 20, 255 }).bytes() }));
    ASSERT_TRUE(g_sprites.loadSpr("/s.spr"));
    auto sprite = std::make_shared<UISprite>();
    sprite->setRect(Rect(100, 100, 64, 64));
    sprite->setSpriteId(1);
    ASSERT_TRUE(sprite->hasSprite());
    drawWidget(sprite);
    EXPECT_TRUE(near(windowPixel(101, 101), { 200, 10, 20 }));
    EXPECT_TRUE(near(windowPixel(162, 162), { 200, 10, 20 }));
    EXPECT_TRUE(near(windowPixel(170, 130), { 0, 0, 0 }));

    sprite->setSpriteColor(Color(0.5f, 1.0f, 1.0f));
    drawWidget(sprite);
    EXPECT_TRUE(near(windowPixel(130, 130), { 100, 10, 20 }));
}

// The scene that tests/data/game/map/README.md describes.
TEST_F(GameWidgetsGlTest, AnItemACreatureAWipeAGraphAndASpriteMatchTheirPicture)
{
    m_script.emplace();
    g_gameHook.setClientVersion(qentest::FixtureTypes::Version);
    g_gameConfig = GameConfig();
    g_things.init();
    qentest::FixtureTypes types;
    types.items = { qentest::FixtureType().flag(ThingAttrStackable).sprites({ 1 }) };
    types.creatures = { qentest::FixtureType().patterns(4).sprites({ 2, 2, 2, 2 }) };
    qentest::writeDiskFile(m_data.path() / "w.dat", types.dat());
    qentest::writeDiskFile(m_data.path() / "w.spr",
                           qentest::sprFile(1, { qentest::SprPixels().solid(0, 1024, { 0, 160, 80, 255 }).bytes(),
                                                 qentest::SprPixels().solid(0, 1024, { 220, 40, 40, 255 }).bytes(),
                                                 qentest::SprPixels().solid(0, 1024, { 40, 60, 220, 255 }).bytes() }));
    ASSERT_TRUE(g_things.loadDat("/w.dat"));
    ASSERT_TRUE(g_sprites.loadSpr("/w.spr"));
    // Glyphs 5 x 10, each a solid block of the text's colour.
    BitmapFontPtr font = fixtures::syntheticFont(5, Size(0, 0), 10, "item-count");
    const std::vector<uint8_t> opaque(256 * 256 * 4, 255);
    font->setTexture(std::make_shared<Texture>(std::make_shared<Image>(Size(256, 256), 4, opaque.data())));
    g_fonts.addFont(font);
    g_gameConfig.loadFonts();

    auto item = std::make_shared<UIItem>();
    item->setRect(Rect(8, 8, 32, 32));
    item->setItemId(100);
    item->setItemCount(12);
    auto creature = std::make_shared<UICreature>();
    creature->setRect(Rect(48, 8, 32, 32));
    Outfit look;
    look.setCategory(ThingCategoryCreature);
    look.setId(1);
    creature->setOutfit(look);
    auto wipe = std::make_shared<UIProgressRect>();
    wipe->setRect(Rect(88, 8, 32, 32));
    wipe->setBackgroundColor(Color(255, 0, 0));
    wipe->setPercent(30);
    auto graph = std::make_shared<UIGraph>();
    graph->setRect(Rect(8, 48, 72, 24));
    graph->setShowLabels(false);
    graph->createGraph();
    graph->setLineColor(1, Color(255, 255, 255));
    for (int i = 0; i < 3; ++i)
        graph->addValue(1, 5);
    auto sprite = std::make_shared<UISprite>();
    sprite->setRect(Rect(88, 48, 32, 32));
    sprite->setSpriteId(3);

    g_drawPool.preDraw(DrawPoolForeground, [&] {
        item->drawSelf(DrawPoolForeground);
        creature->drawSelf(DrawPoolForeground);
        wipe->drawSelf(DrawPoolForeground);
        graph->drawSelf(DrawPoolForeground);
        sprite->drawSelf(DrawPoolForeground);
    });
    drawFrame();

    const ImagePtr expected = referencePicture("gamewidgets_scene.png");
    ASSERT_TRUE(expected);
    ASSERT_EQ(expected->getSize(), Size(128, 96));
    EXPECT_TRUE(matches(expected->getPixels().data(), expected->getSize()));
}

} // namespace
