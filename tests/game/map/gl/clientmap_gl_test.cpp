#include "graphics/gl/glfixture.h"
#include "game/map/gl/referencepicture.h"

#include "app/core/graphicalapplication.h"
#include "game/creatures/creature.h"
#include "game/session/game.h"
#include "game/base/gameconfig.h"
#include "game/objects/item.h"
#include "game/kit/capturinggameprotocol.h"
#include "game/kit/fixturetypes.h"
#include "game/kit/gamescript.h"
#include "game/kit/spritewriter.h"
#include "game/map/widgets/client.h"
#include "game/map/core/map.h"
#include "game/map/tilekit.h"
#include "game/things/sprites/spritemanager.h"
#include "game/things/types/thingtypemanager.h"
#include "graphics/textures/image.h"
#include "net/gamehook.h"
#include "resources/resourcemanager.h"
#include "resources/resources_support.h"
#include "ui/manager/uimanager.h"
#include "waitlimit.h"

#include <array>
#include <chrono>
#include <thread>
#include <fstream>
#include <memory>
#include <optional>

namespace {

using namespace qentest;

constexpr std::array<uint8_t, 4> GroundColour{ 60, 120, 180, 255 };
constexpr std::array<uint8_t, 4> CreatureColour{ 220, 40, 40, 255 };
constexpr std::array<uint8_t, 4> ItemColour{ 0, 160, 80, 255 };
constexpr uint16_t Ground = 100;
constexpr uint16_t Crate = 101;
const Position Camera(100, 100, 7);

// The panel as a module would declare it.
constexpr const char* PanelKvui = "UIMap\n"
                                  "  id: gameMapPanel\n"
                                  "  size: 482 354\n"
                                  "  draw-lights: false\n";

// A running game shown through g_client: a 20 × 20 ground with two items
// and two creatures, its "gameMapPanel" under the interface root.
class ClientMapGlTest : public WindowPoolFixture
{
protected:
    void SetUp() override
    {
        WindowPoolFixture::SetUp();
        g_resources.init(nullptr);
        ASSERT_TRUE(g_resources.addSearchPath(m_data.str(), true));
        ASSERT_TRUE(g_resources.setWriteDir(m_data.str()));
        m_script.emplace();
        g_gameHook = GameHook();
        g_gameHook.setClientVersion(FixtureTypes::Version);
        g_gameConfig = GameConfig();
        g_things.init();
        FixtureTypes types;
        types.items = { FixtureType().flag(ThingAttrGround, tilekit::u16(150)).sprites({ 1 }), FixtureType().sprites({ 3 }) };
        types.creatures = { FixtureType().patterns(4).sprites({ 2, 2, 2, 2 }) };
        writeDiskFile(m_data.path() / "fixtures.dat", types.dat());
        // The item fills only the top half of its cell: the ground shows below.
        writeDiskFile(m_data.path() / "fixtures.spr",
                      sprFile(1, { SprPixels().solid(0, 1024, GroundColour).bytes(), SprPixels().solid(0, 1024, CreatureColour).bytes(),
                                   SprPixels().solid(0, 512, ItemColour).bytes() }));
        writeDiskFile(m_data.path() / "game_map.kvui", PanelKvui);
        ASSERT_TRUE(g_things.loadDat("/fixtures.dat"));
        ASSERT_TRUE(g_sprites.loadSpr("/fixtures"));
        g_map.init();
        g_ui.init();
        g_app.optimize(false);

        g_map.setCentralPosition(Camera);
        // Daylight: the light pool leaves the colours as they are.
        g_map.setWorldLight({ 255, 215 });
        for (int x = -10; x < 10; ++x)
            for (int y = -10; y < 10; ++y)
                g_map.addThing(Item::create(Ground), Position(Camera.x + x, Camera.y + y, 7), -1);
        for (const Position& at : { Position(97, 97, 7), Position(105, 104, 7) })
            g_map.addThing(Item::create(Crate), at, -1);
        for (const uint32_t id : { 0x40000001u, 0x40000002u }) {
            auto creature = std::make_shared<Creature>();
            Outfit look;
            look.setCategory(ThingCategoryCreature);
            look.setId(1);
            creature->setOutfit(look, false);
            creature->setCreatureId(id);
            g_map.addThing(creature, Position(Camera.x + 2 * static_cast<int>(id & 3u), Camera.y - 1, 7), -1);
        }
        g_game.setProtocolGame(std::make_shared<CapturingGameProtocol>());
        g_game.setOnline(true);
    }

    void TearDown() override
    {
        g_client = Client();
        g_game.setOnline(false);
        g_game.setProtocolGame(nullptr);
        g_app.optimize(true);
        g_ui.terminate();
        g_map.removeCreatureById(0x40000001u);
        g_map.removeCreatureById(0x40000002u);
        g_map.init();
        g_map.shutdown();
        g_dispatcher.poll();
        g_sprites.unload();
        g_things.clear();
        g_gameHook = GameHook();
        g_gameConfig = GameConfig();
        m_script.reset();
        g_mainDispatcher.poll();
        g_resources.terminate();
        WindowPoolFixture::TearDown();
    }

    std::shared_ptr<UIMap> addMapPanel()
    {
        auto map = std::dynamic_pointer_cast<UIMap>(g_ui.displayUI("/game_map"));
        if (!map)
            return nullptr;
        MapViewPlatform platform;
        platform.hudScale = [] { return 1.0f; };
        platform.mousePosition = [] { return Point(-1, -1); };
        platform.displayDensity = [] { return 1.0f; };
        map->getMapView()->setPlatform(std::move(platform));
        map->setLimitVisibleDimension(false);
        map->setVisibleDimension({ 15, 11 });
        map->getMapView()->setCameraPosition(Camera);
        g_dispatcher.poll();
        return map;
    }

    // One processing iteration, its tasks in turn, then the main thread's draw.
    static void frame(const std::shared_ptr<UIMap>& shown)
    {
        g_client.preDraw();
        for (const DrawPoolType type : { DrawPoolLight, DrawPoolForegroundMap, DrawPoolMap })
            if (g_client.canDraw(type))
                g_client.draw(type);
        g_drawPool.preDraw(DrawPoolForeground, [&] { shown->drawSelf(DrawPoolForeground); });
        g_mainDispatcher.poll();
        drawFrame();
    }

    TempDir m_data;
    std::optional<GameScript> m_script;
};

}

TEST_F(ClientMapGlTest, SixtyFramesShowTheMapAndItsScreenshotMatchesThePicture)
{
    auto shown = addMapPanel();
    ASSERT_TRUE(shown);
    for (int i = 0; i < 60; ++i) {
        if (i == 30) {
            // Destroyed mid-run: the next map pool finds the new panel.
            shown->destroy();
            shown = addMapPanel();
            ASSERT_TRUE(shown);
        }
        frame(shown);
        ASSERT_EQ(g_client.getMapWidget(), shown) << i;
    }

    // The window shows the ground inside the panel's map rect.
    const Rect rect = shown->getMapRect();
    const std::vector<int> ground{ GroundColour[0], GroundColour[1], GroundColour[2] };
    EXPECT_EQ(windowPixel(rect.left() + 5, rect.bottom() - 5), ground);

    const std::filesystem::path file = m_data.path() / "screenshot_map.png";
    g_client.doMapScreenshot("");
    g_mainDispatcher.poll();
    // The picture is encoded and written on a worker: read until whole.
    ImagePtr picture;
    const auto deadline = std::chrono::steady_clock::now() + testwait::scaled(std::chrono::seconds(5));
    while (!picture && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (std::filesystem::exists(file))
            picture = Image::load("/screenshot_map.png");
    }
    ASSERT_TRUE(picture);
    const ImagePtr expected = referencePicture("client_screenshot_map.png");
    ASSERT_TRUE(expected);
    EXPECT_TRUE(samePicture(*picture, *expected));

    // Offline the widget goes; without one no screenshot is taken.
    std::filesystem::remove(file);
    g_game.setOnline(false);
    g_client.draw(DrawPoolMap);
    g_client.doMapScreenshot("");
    g_mainDispatcher.poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(std::filesystem::exists(file));
}
