#include "graphics/gl/glfixture.h"
#include "game/map/gl/referencepicture.h"
#include "game/map/mapframe.h"

#include "app/core/graphicalapplication.h"
#include "game/objects/animatedtext.h"
#include "game/creatures/creature.h"
#include "game/base/gameconfig.h"
#include "game/objects/item.h"
#include "game/kit/fixturetypes.h"
#include "game/map/tilekit.h"
#include "game/kit/gamescript.h"
#include "game/kit/spritewriter.h"
#include "game/map/core/map.h"
#include "game/map/view/mapview.h"
#include "game/objects/statictext.h"
#include "game/things/sprites/spritemanager.h"
#include "game/things/types/thingtypemanager.h"
#include "graphics/fontfixtures.h"
#include "graphics/text/fontmanager.h"
#include "graphics/textures/image.h"
#include "graphics/textures/texture.h"
#include "net/gamefeature.h"
#include "net/gamehook.h"
#include "resources/resourcemanager.h"
#include "resources/resources_support.h"

#include <array>
#include <memory>
#include <optional>
#include <string>

namespace {

using namespace qentest;

constexpr std::array<uint8_t, 4> GroundColour{ 60, 120, 180, 255 };
constexpr std::array<uint8_t, 4> UpperColour{ 200, 200, 0, 255 };
constexpr std::array<uint8_t, 4> CreatureColour{ 220, 40, 40, 255 };
constexpr uint16_t Ground = 100;
constexpr uint16_t Upper = 101;

// The scene that tests/data/game/map/README.md describes for
// "mapview_scene.png": the four map pools of one frame composed into the
// window as the map widget does.
class MapViewPictureGlTest : public WindowPoolFixture
{
protected:
    void SetUp() override
    {
        WindowPoolFixture::SetUp();
        g_textDispatcher.init();
        g_resources.init(nullptr);
        ASSERT_TRUE(g_resources.addSearchPath(m_data.str(), true));
        m_script.emplace();
        g_gameHook = GameHook();
        g_gameHook.setClientVersion(FixtureTypes::Version);
        g_gameConfig = GameConfig();
        g_things.init();
        FixtureTypes types;
        types.items = { FixtureType().flag(ThingAttrGround, tilekit::u16(150)).sprites({ 1 }), FixtureType().sprites({ 2 }) };
        types.creatures = { FixtureType().patterns(4).sprites({ 3, 3, 3, 3 }) };
        writeDiskFile(m_data.path() / "fixtures.dat", types.dat());
        writeDiskFile(m_data.path() / "fixtures.spr",
                      sprFile(1, { SprPixels().solid(0, 1024, GroundColour).bytes(), SprPixels().solid(0, 1024, UpperColour).bytes(),
                                   SprPixels().solid(0, 1024, CreatureColour).bytes() }));
        ASSERT_TRUE(g_things.loadDat("/fixtures.dat"));
        ASSERT_TRUE(g_sprites.loadSpr("/fixtures"));

        // Glyphs 5 x 10, each a solid block of the text's colour.
        m_font = fixtures::syntheticFont(5, Size(0, 0), 10, "map-text");
        const std::vector<uint8_t> opaque(256 * 256 * 4, 255);
        auto white = std::make_shared<Image>(Size(256, 256), 4, opaque.data());
        m_font->setTexture(std::make_shared<Texture>(white));
        g_fonts.addFont(m_font);
        g_gameConfig.loadFonts();
        g_map.init();
        // Without frames drawn the application would count as optimising.
        g_app.optimize(false);
    }
    void TearDown() override
    {
        g_app.optimize(true);
        if (m_view)
            g_map.unregisterMapView(m_view);
        m_view.reset();
        g_map.cleanTexts();
        g_map.init();
        g_map.shutdown();
        g_dispatcher.poll();
        g_textDispatcher.poll();
        g_fonts.clearFonts();
        m_font.reset();
        g_sprites.unload();
        g_things.clear();
        g_gameHook = GameHook();
        g_gameConfig = GameConfig();
        m_script.reset();
        g_mainDispatcher.poll();
        g_resources.terminate();
        g_drawPool.resetSelectedPool();
        advanceTo(0);
        WindowPoolFixture::TearDown();
    }

    static void advanceTo(int64_t ms)
    {
        g_clock.pinForTesting(StartMicros + ms * 1000);
        g_clock.update();
    }

    TempDir m_data;
    std::optional<GameScript> m_script;
    BitmapFontPtr m_font;
    std::shared_ptr<MapView> m_view;
};

TEST_F(MapViewPictureGlTest, TwoFloorsAWalkerAtNightAndTheirTextsMatchThePicture)
{
    const Position camera(100, 100, 7);
    g_map.setCentralPosition(camera);
    m_view = std::make_shared<MapView>();
    MapViewPlatform platform;
    platform.hudScale = [] { return 1.0f; };
    platform.mousePosition = [] { return Point(-1, -1); };
    m_view->setPlatform(std::move(platform));
    g_map.registerMapView(m_view);
    m_view->setVisibleDimension({ 7, 5 });
    m_view->setCameraPosition(camera);
    m_view->setDrawHealthBars(false);
    m_view->setDrawManaBar(false);
    m_view->setDrawLights(true);
    g_mainDispatcher.poll();

    for (int x = 95; x <= 105; ++x)
        for (int y = 96; y <= 104; ++y)
            g_map.addThing(Item::create(Ground), Position(x, y, 7), -1);
    // Floor 6, one floor up: drawn a tile up and left of its position.
    g_map.addThing(Item::create(Upper), Position(102, 101, 6), -1);

    auto walker = std::make_shared<Creature>();
    Outfit look;
    look.setCategory(ThingCategoryCreature);
    look.setId(1);
    walker->setOutfit(look, false);
    walker->setCreatureId(0x40000001u);
    walker->setName("Kay");
    walker->setSpeed(220);
    g_map.addThing(walker, Position(100, 101, 7), -1);
    walker->walk(Position(99, 101, 7), Position(100, 101, 7));
    advanceTo(100);
    walker->nextWalkUpdate();
    ASSERT_EQ(walker->getWalkOffset(), Point(-28, 0));

    g_map.setWorldLight({ 102, 215 });
    auto said = StaticText::create();
    said->addMessage("Kay", Kvc::MessageMode::Say, "hi");
    g_map.addStaticText(said, Position(98, 99, 7));
    auto hit = AnimatedText::create();
    hit->setText("25");
    hit->setColor(Color(255, 255, 0));
    g_map.addAnimatedText(hit, Position(102, 99, 7));
    g_textDispatcher.poll();
    g_dispatcher.poll();

    // The widget's rect: the 224 x 160 source at (16, 16), unstretched.
    mapframe::build(*m_view, Rect(16, 16, 224, 160));
    drawFrame();

    const ImagePtr expected = referencePicture("mapview_scene.png");
    ASSERT_TRUE(expected);
    ASSERT_EQ(expected->getSize(), Size(256, 192));
    EXPECT_TRUE(matches(expected->getPixels().data(), expected->getSize()));
    walker->stopWalk();
}

} // namespace
