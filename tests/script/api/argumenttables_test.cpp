// What script arguments become on their way into the game's methods: for
// each group of adapters a table of calls with the value that arrives, or
// the cast error that stops the call before anything changes.

#include "game/kit/gamescript.h"
#include "game/kit/gametest.h"
#include "game/kit/poolrects.h"

#include "app/core/eventdispatcher.h"
#include "game/objects/attachedeffect.h"
#include "game/creatures/localplayer.h"
#include "game/map/core/map.h"
#include "game/map/view/mapview.h"
#include "game/map/core/tile.h"
#include "game/map/widgets/uimap.h"
#include "graphics/drawpool/drawpoolmanager.h"
#include "net/connection.h"
#include "resources/config/config.h"
#include "script/luabinder.h"
#include "script/luainterface.h"
#include "script/luatest.h"

#include <boost/asio/ip/tcp.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

namespace {

// A call, then an expression read after it. With an error the call must
// fail with exactly that cast and the expression still reads as before.
struct ArgumentCase
{
    std::string call;
    std::string check;
    std::string expected;
    std::string error;
};

size_t countOf(const std::string& text, std::string_view part)
{
    size_t found = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++found;
    return found;
}

std::string castError(const std::string& from, const std::string& to)
{
    return "attempt to cast a '" + from + "' lua value to '" + to + "'";
}

class ArgumentTables : public qentest::GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        qentest::FixtureTypes types;
        types.items = { qentest::FixtureType().flag(ThingAttrStackable), qentest::FixtureType() };
        types.effects = { qentest::FixtureType(), qentest::FixtureType() };
        types.missiles = { qentest::FixtureType(), qentest::FixtureType() };
        loadTypes(types);
        m_script.emplace();
        g_map.init();
        m_player = std::make_shared<LocalPlayer>();
        m_player->setPosition(Position(100, 100, 7), 0);
        g_lua.pushObject(m_player);
        g_lua.setGlobal("player");
    }
    void TearDown() override
    {
        g_lua.pushNil();
        g_lua.setGlobal("player");
        m_player.reset();
        g_map.clean();
        g_dispatcher.poll();
        g_map.shutdown();
        m_script.reset();
        GameTest::TearDown();
    }

    std::string run(const std::string& code) { return m_script->run(code); }
    std::string eval(const std::string& expression) { return m_script->eval(expression); }

    void expectCases(const std::vector<ArgumentCase>& cases)
    {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.call);
            std::string error;
            std::string logged;
            {
                LogCapture log;
                error = eval("(select(2, pcall(function() " + c.call + " end)))");
                logged = log.text();
            }
            if (c.error.empty()) {
                EXPECT_EQ(error, "nil");
            } else {
                EXPECT_NE(error.find("C++ call failed: LUA ERROR: " + c.error), std::string::npos) << error;
            }
            EXPECT_EQ(logged.find(luabinder::NilObjectWarning), std::string::npos) << logged;
            EXPECT_EQ(eval(c.check), c.expected);
            EXPECT_EQ(g_lua.stackSize(), 0);
        }
    }

    std::optional<qentest::GameScript> m_script;
    LocalPlayerPtr m_player;
};

TEST_F(ArgumentTables, CreaturesAndThings)
{
    const std::string experience = "string.format('%.0f', player:getExperience())";
    const std::string where = "player:getPosition().x .. ' ' .. player:getPosition().y";
    const std::string u64 = "unsigned long";
    expectCases({
        { "player:setExperience(2^53)", experience, "9007199254740992", "" },
        { "player:setExperience(2^53 + 2)", experience, "9007199254740992", castError("number", u64) },
        { "player:setExperience(-1)", experience, "9007199254740992", castError("number", u64) },
        { "player:setExperience(1.5)", experience, "9007199254740992", castError("number", u64) },
        { "player:setExperience(math.huge)", experience, "9007199254740992", castError("number", u64) },
        { "player:setExperience('12')", experience, "12", "" },
        { "player:setExperience(nil)", experience, "0", "" },
        // 260 keeps its low byte, 4: north-east.
        { "player:preWalk(260)", where, "101 99", "" },
        { "player:preWalk('3')", where, "100 99", "" },
        { "player:preWalk(true)", where, "100 99", castError("boolean", "Kvc::Direction") },
        { "player:setSoul(7, 9)", "player:getSoul()", "7", "" },
    });
}

TEST_F(ArgumentTables, ItemsTilesEffectsAndMissiles)
{
    ASSERT_EQ(run(R"(
        item = Item.create(100)
        effect = Effect.create() effect:setId(1)
        missile = Missile.create()
        tile = g_map.createTile({ x = 100, y = 100, z = 7 })
    )"),
              "");
    expectCases({
        { "item:setTier(256)", "item:getTier()", "0", "" },
        { "item:setTier(-1)", "item:getTier()", "255", "" },
        { "item:setCount(2.9)", "item:getCount()", "2", "" },
        { "item:setCount('7')", "item:getCount()", "7", "" },
        { "item:setCount('seven')", "item:getCount()", "7", castError("string", "int") },
        { "tile:select(258)", "tile:isSelected()", "true", "" },
        // No effect type has that id: the effect keeps its own.
        { "effect:setId(-1)", "effect:getId()", "1", "" },
        { "effect:setId(65537)", "effect:getId()", "1", "" },
        { "missile:setPath({ x = 1, y = 2, z = 7 })", "missile:getPosition() == nil", "true", castError("nil", "Position") },
        { "missile:setPath({ x = 1, y = 2 }, { x = 3, y = 2 })", "missile:getPosition().z", "0", "" },
        { "item:setTooltip(12)", "item:getTooltip()", "12", "" },
        { "item:setTooltip({})", "item:getTooltip()", "", "" },
    });
    EXPECT_EQ(g_map.getTile(Position(100, 100, 7))->getSelectType(), 2);
}

TEST_F(ArgumentTables, GameWidgets)
{
    ASSERT_EQ(run(R"(
        graph = UIGraph.create() graph:createGraph()
        progress = UIProgressRect.create()
        creatureWidget = UICreature.create()
        minimap = UIMinimap.create()
    )"),
              "");
    const auto map = std::make_shared<UIMap>();
    g_lua.pushObject(map);
    g_lua.setGlobal("map");
    const std::string index = "unsigned long";
    expectCases({
        { "graph:addValue(-1, 5)", "graph:getGraphsCount()", "1", castError("number", index) },
        { "graph:addValue(1.5, 5)", "graph:getGraphsCount()", "1", castError("number", index) },
        { "graph:addValue('x', 5)", "graph:getGraphsCount()", "1", castError("string", index) },
        // The flag converts first, so the graph number is what is reported.
        { "graph:addValue('x', 5, {})", "graph:getGraphsCount()", "1", castError("string", index) },
        { "graph:setLineWidth(-1, 2)", "graph:getGraphsCount()", "1", castError("number", index) },
        { "progress:setDuration(-1)", "progress:getDuration()", "4294967295", "" },
        { "progress:setDuration(2.9)", "progress:getDuration()", "2", "" },
        { "creatureWidget:setCreatureSize(300)", "creatureWidget:getCreatureSize()", "44", "" },
        { "minimap:setMixZoom(200)", "minimap:getMinZoom()", "-56", "" },
        { "map:movePixels(5)", "1", "1", "" },
        { "map:movePixels(1, 2, 3)", "1", "1", "" },
    });
    EXPECT_EQ(map->getMapView()->getPanOffset(), Point(6, 2));
    // A nil graph number is graph 0, which is none: the widget warns and keeps its graph.
    LogCapture log;
    EXPECT_EQ(run("graph:addValue(nil, 5)"), "");
    EXPECT_NE(log.text().find("Graph of index 0 out of bounds"), std::string::npos) << log.text();
    g_lua.pushNil();
    g_lua.setGlobal("map");
}

// Directions, features, the operating system, the forge action and the
// category cross as their enumerations: a number keeps its low bits (a
// direction that names none changes nothing), any other value is the
// binder's cast error naming the enumeration, and nothing changes.
TEST_F(ArgumentTables, EnumerationParametersNarrowOrRefuseByTheirEnumeration)
{
    ASSERT_EQ(run(R"(
        creatureWidget = UICreature.create()
        creatureWidget:setCreature(player)
        effect = AttachedEffect.create(1, 2)
        player:setDirection(2)
    )"),
              "");
    const std::string direction = "Kvc::Direction";
    expectCases({
        // 259 keeps its low byte, 3: west.
        { "player:setDirection(259)", "player:getDirection()", "3", "" },
        { "player:setDirection(300)", "player:getDirection()", "3", "" },
        { "player:setDirection({})", "player:getDirection()", "3", castError("table", direction) },
        { "player:setDirection('north')", "player:getDirection()", "3", castError("string", direction) },
        { "creatureWidget:setDirection(257)", "creatureWidget:getDirection()", "1", "" },
        { "creatureWidget:setDirection(200)", "creatureWidget:getDirection()", "1", "" },
        { "creatureWidget:setDirection(true)", "creatureWidget:getDirection()", "1", castError("boolean", direction) },
        { "effect:setDirection(258)", "effect:getDirection()", "2", "" },
        { "effect:setDirection({})", "effect:getDirection()", "2", castError("table", direction) },
        { "effect:setOnTopByDir({}, true)", "effect:getDirection()", "2", castError("table", direction) },
        { "effect:setDirOffset('x', 1, 1, true)", "effect:getDirection()", "2", castError("string", direction) },
        // 300 keeps its low byte: feature 44.
        { "g_game.setFeature(300, true)", "tostring(g_game.getFeature(44))", "true", "" },
        { "g_game.disableFeature(300)", "tostring(g_game.getFeature(44))", "false", "" },
        { "g_game.enableFeature({})", "tostring(g_game.getFeature(0))", "false", castError("table", "Kvc::GameFeature") },
        { "g_game.getFeature('x')", "tostring(g_game.getFeature(0))", "false", castError("string", "Kvc::GameFeature") },
        { "g_game.setCustomOs(65547)", "g_game.getOs()", "11", "" },
        { "g_game.setCustomOs({})", "g_game.getOs()", "11", castError("table", "Kvc::OperatingSystem_t") },
        { "g_game.forgeRequest({}, true, 1, 1, 1, true, true)", "1", "1", castError("table", "Kvc::ForgeAction_t") },
        { "g_attachedEffects.registerByThing(7, 'a', 1, {})", "tostring(g_attachedEffects.getById(7))", "nil",
          castError("table", "ThingCategory") },
    });
    EXPECT_EQ(run("g_game.setCustomOs(0) creatureWidget:setCreature(nil)"), "");
}

TEST_F(ArgumentTables, MapDrawSelfPastTheLastPoolDrawsNothing)
{
    g_drawPool.init(32);
    g_drawPool.select(DrawPoolForeground);
    DrawPool& pool = *g_drawPool.get(DrawPoolForeground);
    const auto map = std::make_shared<UIMap>();
    map->setRect(Rect(10, 10, 200, 100));
    g_lua.pushObject(map);
    g_lua.setGlobal("map");
    for (const int pane : { static_cast<int>(DrawPoolCount), 200, 255, -1 }) {
        SCOPED_TRACE(pane);
        pool.publishFrame();
        pool.resetState();
        pool.setClipRect(Rect(0, 0, 640, 480));
        EXPECT_EQ(run("map:drawSelf(" + std::to_string(pane) + ")"), "");
        EXPECT_TRUE(qentest::poolRects(pool).empty());
    }
    g_lua.pushNil();
    g_lua.setGlobal("map");
    g_drawPool.resetSelectedPool();
    g_drawPool.terminate();
}

TEST_F(ArgumentTables, NilObjects)
{
    // An attached effect given no effect keeps none, so a copy of it has nothing empty to copy.
    const auto effect = std::make_shared<AttachedEffect>();
    g_lua.pushObject(effect);
    g_lua.setGlobal("attached");
    EXPECT_EQ(run("attached:attachEffect(nil) attached:attachEffect(Item.create(100))"), "");
    EXPECT_TRUE(effect->getEffects().empty());
    EXPECT_TRUE(effect->clone()->getEffects().empty());
    g_lua.pushNil();
    g_lua.setGlobal("attached");

    LogCapture log;
    EXPECT_EQ(eval("UIWidget.getWidth(nil)"), "0");
    EXPECT_EQ(eval("UIWidget.getWidth()"), "0");
    EXPECT_EQ(countOf(log.text(), luabinder::NilObjectWarning), 2u) << log.text();
    // The argument fails before the object is looked at: no warning, only the error.
    expectCases({
        { "UIWidget.setX(nil, true)", "1", "1", castError("boolean", "int") },
        { "Item.setCount(nil, {})", "1", "1", castError("table", "int") },
        { "LocalPlayer.setExperience(nil, -1)", "1", "1", castError("number", "unsigned long") },
    });
}

TEST_F(ArgumentTables, EngineServices)
{
    const auto config = std::make_shared<Config>();
    g_lua.pushObject(config);
    g_lua.setGlobal("config");
    ASSERT_EQ(run("out = OutputMessage.create() source = SoundSource.create()"), "");
    const std::string u64 = "unsigned long";
    const std::string size = "out:getMessageSize()";
    expectCases({
        { "out:addU64(2^53 + 2)", size, "0", castError("number", u64) },
        { "out:addU64(math.huge)", size, "0", castError("number", u64) },
        { "out:addU64(-math.huge)", size, "0", castError("number", u64) },
        { "out:addU64(0/0)", size, "0", castError("number", u64) },
        { "out:addU64(2^53)", size, "8", "" },
        { "source:setPosition('3 4 ')", "1", "1", castError("string", "TPoint<int>") },
        { "source:setPosition(3)", "1", "1", castError("number", "TPoint<int>") },
        { "source:setPosition('3 4')", "1", "1", "" },
        { "config:setValue('k', true)", "'[' .. config:getValue('k') .. ']'", "[]", "" },
        { "config:setValue('k', 42)", "config:getValue('k')", "42", "" },
    });
    g_lua.pushNil();
    g_lua.setGlobal("config");
}

TEST_F(ArgumentTables, ConnectKeepsTheLowSixteenBitsOfThePort)
{
    namespace ip = boost::asio::ip;
    ip::tcp::acceptor acceptor(Connection::getContext(), ip::tcp::endpoint(ip::address_v4::loopback(), 0));
    ip::tcp::socket peer(Connection::getContext());
    bool accepted = false;
    acceptor.async_accept(peer, [&](const boost::system::error_code& error) { accepted = !error; });
    g_lua.pushInteger(acceptor.local_endpoint().port() + 65536);
    g_lua.setGlobal("port");
    ASSERT_EQ(run("protocol = Protocol.create() protocol:connect('127.0.0.1', port)"), "");
    for (int i = 0; i < 2000 && !accepted; ++i) {
        Connection::poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(accepted);
    ASSERT_EQ(run("protocol:disconnect() protocol = nil"), "");
    boost::system::error_code ignored;
    peer.close(ignored);
    acceptor.close(ignored);
    Connection::poll();
}

} // namespace
