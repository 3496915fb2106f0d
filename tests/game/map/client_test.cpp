#include "game/map/mapviewtest.h"

#include "game/kit/capturinggameprotocol.h"
#include "game/kit/gamescript.h"
#include "game/creatures/localplayer.h"
#include "game/map/core/map.h"
#include "game/map/widgets/client.h"
#include "game/map/widgets/uicreature.h"
#include "game/map/view/lightview.h"
#include "game/things/types/thingtypemanager.h"
#include "graphics/drawpool/drawpoolmanager.h"
#include "net/gamefeature.h"
#include "ui/manager/uimanager.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace mapviewtest;

// The client over the view kit's map with an interface root; the game goes
// online when the test says.
class ClientTest : public MapViewTest
{
protected:
    void SetUp() override
    {
        MapViewTest::SetUp();
        m_script.emplace();
        g_ui.init();
        g_game.setProtocolGame(std::make_shared<qentest::CapturingGameProtocol>());
    }

    void TearDown() override
    {
        g_client = Client();
        g_game.setOnline(false);
        g_game.setProtocolGame(nullptr);
        g_ui.terminate();
        m_clock.poll();
        m_script.reset();
        MapViewTest::TearDown();
    }

    std::shared_ptr<UIMap> addMapPanel()
    {
        auto map = std::make_shared<UIMap>();
        map->getMapView()->setPlatform(testPlatform());
        map->getMapView()->setLimitVisibleDimension(false);
        map->setVisibleDimension({ 15, 11 });
        map->setId("gameMapPanel");
        map->setRect(Rect(0, 0, 482, 354));
        auto panel = std::make_shared<UIWidget>();
        g_ui.getRootWidget()->addChild(panel);
        panel->addChild(map);
        m_clock.poll();
        return map;
    }

    static void requestRepaints()
    {
        for (uint8_t type = 0; type < DrawPoolCount; ++type)
            g_drawPool.get(static_cast<DrawPoolType>(type))->repaint();
    }

    std::optional<qentest::GameScript> m_script;
};

}

TEST_F(ClientTest, WhichPoolsAreDrawnOnlineAndOffline)
{
    const auto map = addMapPanel();
    map->getMapView()->getLightView().setDark(true);
    requestRepaints();
    struct Case
    {
        DrawPoolType type;
        bool offline;
        bool online;
        bool withWidget;
    };
    const Case cases[] = {
        { DrawPoolMap, false, true, true },
        { DrawPoolMapLayer, false, true, true },
        { DrawPoolLight, false, false, true },
        { DrawPoolForegroundMap, false, true, true },
        { DrawPoolForeground, true, true, true },
        { DrawPoolNone, false, false, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(g_client.canDraw(c.type), c.offline) << int(c.type);
    g_game.setOnline(true);
    for (const Case& c : cases)
        EXPECT_EQ(g_client.canDraw(c.type), c.online) << int(c.type);
    g_client.draw(DrawPoolMap);
    ASSERT_EQ(g_client.getMapWidget(), map);
    for (uint8_t type = 0; type < DrawPoolCount; ++type)
        g_drawPool.get(static_cast<DrawPoolType>(type))->takeFrame();
    requestRepaints();
    for (const Case& c : cases)
        EXPECT_EQ(g_client.canDraw(c.type), c.withWidget) << int(c.type);

    // Lights off: no light pool.
    map->getMapView()->setDrawLights(false);
    EXPECT_FALSE(g_client.canDraw(DrawPoolLight));
}

TEST_F(ClientTest, TheMapPoolFindsTheWidgetAgainAfterItIsDestroyed)
{
    const auto first = addMapPanel();

    // Offline nothing is looked up; other pools never look.
    g_client.draw(DrawPoolMap);
    EXPECT_FALSE(g_client.getMapWidget());
    g_game.setOnline(true);
    for (const DrawPoolType type : { DrawPoolLight, DrawPoolForegroundMap, DrawPoolMapLayer }) {
        g_client.draw(type);
        EXPECT_FALSE(g_client.getMapWidget());
    }

    g_client.draw(DrawPoolMap);
    EXPECT_EQ(g_client.getMapWidget(), first);
    g_client.preDraw();
    EXPECT_EQ(first->getMapView()->getPlacement().rect, first->getScaledMapRect());
    for (const DrawPoolType type : { DrawPoolLight, DrawPoolForegroundMap })
        g_client.draw(type);

    // Destroyed: the preparation drops it, the next map pool finds the new one.
    first->destroy();
    g_client.preDraw();
    EXPECT_FALSE(g_client.getMapWidget());
    const auto second = addMapPanel();
    g_client.draw(DrawPoolLight);
    EXPECT_FALSE(g_client.getMapWidget());
    g_client.draw(DrawPoolMap);
    EXPECT_EQ(g_client.getMapWidget(), second);

    // Destroyed between frames without a preparation: the map pool looks again.
    second->destroy();
    const auto third = addMapPanel();
    g_client.draw(DrawPoolMap);
    EXPECT_EQ(g_client.getMapWidget(), third);

    // A panel of another class is no map widget; offline drops the cache.
    g_game.setOnline(false);
    g_client.draw(DrawPoolForeground);
    EXPECT_FALSE(g_client.getMapWidget());
    third->destroy();
    g_game.setOnline(true);
    auto plain = std::make_shared<UIWidget>();
    plain->setId("gameMapPanel");
    g_ui.getRootWidget()->addChild(plain);
    g_client.preDraw();
    g_client.draw(DrawPoolMap);
    EXPECT_FALSE(g_client.getMapWidget());
    // No widget: no screenshot is asked of the map pool.
    g_client.doMapScreenshot("");
}

// Widgets attached to the local player and to its tile go into the game's
// map widget whether the game is online or not, and online the map's
// preparation places them over their owner: they are drawn with the map.
TEST_F(ClientTest, AttachedWidgetsGoIntoTheGameMapPanelOnlineAndOffline)
{
    const auto map = addMapPanel();
    const auto player = creature<LocalPlayer>(Camera);
    g_game.setLocalPlayer(player);
    place(Ground, Camera);
    for (const bool online : { true, false }) {
        SCOPED_TRACE(online);
        g_game.setOnline(online);
        ASSERT_EQ(m_script->run("panel = g_ui.getRootWidget():recursiveGetChildById('gameMapPanel')\n"
                                "onPlayer = UIWidget.create()\n"
                                "onTile = UIWidget.create()\n"
                                "local player = g_game.getLocalPlayer()\n"
                                "player:attachWidget(onPlayer)\n"
                                "g_map.getTile(player:getPosition()):attachWidget(onTile)"),
                  "");
        EXPECT_EQ(m_script->eval("panel ~= nil and onPlayer:getParent() == panel"), "true");
        EXPECT_EQ(m_script->eval("panel ~= nil and onTile:getParent() == panel"), "true");
        ASSERT_EQ(m_script->run("onPlayer:destroy() onTile:destroy() panel, onPlayer, onTile = nil, nil, nil"), "");
    }

    g_game.setOnline(true);
    map->getMapView()->setCameraPosition(Camera);
    const auto badge = std::make_shared<UIWidget>();
    badge->setRect(Rect(0, 0, 20, 10));
    g_map.getTile(Camera)->attachWidget(badge);
    ASSERT_EQ(badge->getParent(), map);
    g_client.draw(DrawPoolMap);
    g_client.preDraw();
    EXPECT_EQ(badge->getPosition(), map->getTilePoint(Camera));
    EXPECT_TRUE(badge->isVisible());
    g_game.setLocalPlayer(nullptr);
}

// A map widget destroyed and made again: what was attached into the old one
// went with it, off its owner and the map's table; a widget attached while
// there is none has no parent, and the next attach takes the new one.
TEST_F(ClientTest, AttachedWidgetsTakeTheMapPanelLivingAtTheirAttach)
{
    const ItemPtr owner = place(Common, Camera);
    const auto first = addMapPanel();
    const auto early = std::make_shared<UIWidget>();
    owner->attachWidget(early);
    ASSERT_EQ(early->getParent(), first);

    first->destroy();
    EXPECT_FALSE(g_map.getGameMapPanel());
    EXPECT_TRUE(early->isDestroyed());
    EXPECT_FALSE(early->getParent());
    EXPECT_FALSE(owner->hasAttachedWidget(early));
    EXPECT_FALSE(g_map.hasAttachedWidget(early));

    const auto between = std::make_shared<UIWidget>();
    owner->attachWidget(between);
    EXPECT_TRUE(owner->hasAttachedWidget(between));
    EXPECT_FALSE(between->getParent());

    const auto second = addMapPanel();
    const auto late = std::make_shared<UIWidget>();
    owner->attachWidget(late);
    EXPECT_EQ(late->getParent(), second);
    EXPECT_FALSE(between->getParent());

    // A "gameMapPanel" of another class is no map widget.
    second->destroy();
    auto plain = std::make_shared<UIWidget>();
    plain->setId("gameMapPanel");
    g_ui.getRootWidget()->addChild(plain);
    const auto last = std::make_shared<UIWidget>();
    owner->attachWidget(last);
    EXPECT_FALSE(last->getParent());
}

// The interface is drawn beside the map: the preparation before it gives
// each creature widget's creature its outfit and colour, so that draw only
// reads the creatures the map draws too.
TEST_F(ClientTest, ThePreparationGivesCreatureWidgetsTheirLookFirst)
{
    const CreaturePtr shown = creature(Camera);
    const auto widget = std::make_shared<UICreature>();
    widget->setCreature(shown);
    widget->setImageColor(Color(0, 255, 0));
    Outfit other = shown->getOutfit();
    other.setHead(7);
    shown->setOutfit(other, false);
    g_game.setOnline(true);
    g_client.preDraw();
    EXPECT_EQ(shown->getOutfit().getHead(), 0);
    EXPECT_EQ(shown->getColor(), Color(0, 255, 0));

    // A destroyed widget reaches its creature no more.
    widget->destroy();
    shown->setOutfit(other, false);
    g_client.preDraw();
    EXPECT_EQ(shown->getOutfit().getHead(), 7);
}

TEST_F(ClientTest, EachAlphaSetterSetsItsOwnEntry)
{
    struct Case
    {
        const char* setter;
        int source; // -1: the missile alpha
    };
    const Case cases[] = {
        { "setEffectAlpha", 0 },
        { "setOwnSpellEffectAlpha", 1 },
        { "setOtherPlayerSpellEffectAlpha", 2 },
        { "setCreatureSpellEffectAlpha", 3 },
        { "setBossAreaCreatureEffectAlpha", 4 },
        { "setMissileAlpha", -1 },
    };
    for (const Case& c : cases) {
        g_client = Client();
        ASSERT_EQ(m_script->run(std::string("g_client.") + c.setter + "(0.5)"), "");
        for (int source = 0; source < Client::EffectSources; ++source)
            EXPECT_EQ(mapServices().getEffectAlpha(static_cast<uint8_t>(source)), source == c.source ? 0.5f : 1.0f)
                << c.setter << " " << source;
        EXPECT_EQ(mapServices().getMissileAlpha(), c.source == -1 ? 0.5f : 1.0f) << c.setter;
    }
    EXPECT_EQ(g_client.getEffectAlpha(200), 1.0f);
}

TEST_F(ClientTest, NewerSpriteFilesLoadAsynchronously)
{
    struct Case
    {
        uint16_t version;
        bool sprFeature;
        bool async;
    };
    g_gameConfig.setLastSupportedVersion(1412);
    for (const Case c : { Case{ 1280, false, false }, Case{ 1281, false, true }, Case{ 1281, true, false } }) {
        g_game.setProtocolVersion(c.version);
        g_game.setFeature(Kvc::GameLoadSprInsteadProtobuf, c.sprFeature);
        EXPECT_EQ(g_client.isLoadingAsyncTexture(), c.async) << c.version;
        EXPECT_EQ(g_client.forcesLoadingAsyncTexture(), c.async) << c.version;
    }
}

TEST_F(ClientTest, InitRegistersScriptsFirstAndTerminateDropsTheWidget)
{
    bool mapStartedBeforeRegistration = true;
    g_client.setLuaRegistration([&] { mapStartedBeforeRegistration = dynamic_cast<Map*>(&mapServices()) != nullptr; });
    g_map.shutdown();
    g_client.init();
    EXPECT_FALSE(mapStartedBeforeRegistration);
    EXPECT_EQ(dynamic_cast<Map*>(&mapServices()), &g_map);

    const auto map = addMapPanel();
    g_game.setOnline(true);
    g_client.draw(DrawPoolMap);
    ASSERT_TRUE(g_client.getMapWidget());
    g_client.terminate();
    EXPECT_FALSE(g_client.getMapWidget());
    EXPECT_EQ(dynamic_cast<Map*>(&mapServices()), nullptr);
    EXPECT_EQ(g_things.getThingTypeCount(ThingCategoryItem), 0u);
}
