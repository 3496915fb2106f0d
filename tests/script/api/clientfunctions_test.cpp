// The functions whose behaviour the client registration owns, seen from a
// script: the map's getters, colouring and tile slots, the local player's
// walk lock, sight and auto-walk stop, the imagery's floors and geometry
// self-test, the factories, Shift reaching the map views and the two hook
// records.

#include "game/kit/gamescript.h"
#include "game/kit/gameclock.h"
#include "game/kit/fakemapservices.h"
#include "game/kit/gametest.h"

#include "app/core/eventdispatcher.h"
#include "app/platform/platformwindow.h"
#include "game/objects/effect.h"
#include "game/session/game.h"
#include "game/luavalues/gameluavalues.h"
#include "game/records/inspectionrecords.h"
#include "game/objects/item.h"
#include "game/creatures/localplayer.h"
#include "game/map/core/map.h"
#include "services/imagery/mapimagery.h"
#include "game/map/view/mapview.h"
#include "game/map/core/tile.h"
#include "game/creatures/monster.h"
#include "script/luaglobalfield.h"
#include "script/luainterface.h"
#include "script/luavaluecasts_containers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Holds the imagery mutex on a thread of its own until released, or until
// it gives up waiting, which means the caller was stuck on the mutex.
struct MapImageryLockHolder
{
    explicit MapImageryLockHolder(MapImagery& imagery)
    {
        std::future<void> locked = m_locked.get_future();
        m_thread = std::thread([this, &imagery, released = m_released.get_future()] {
            const std::lock_guard lock(imagery.m_mutex);
            m_locked.set_value();
            m_gaveUp = released.wait_for(std::chrono::seconds(10)) == std::future_status::timeout;
        });
        locked.wait();
    }
    ~MapImageryLockHolder()
    {
        if (m_thread.joinable())
            release();
    }
    MapImageryLockHolder(const MapImageryLockHolder&) = delete;
    MapImageryLockHolder& operator=(const MapImageryLockHolder&) = delete;

    // False when the holder had to give up.
    bool release()
    {
        m_released.set_value();
        m_thread.join();
        return !m_gaveUp;
    }

private:
    std::promise<void> m_locked;
    std::promise<void> m_released;
    std::thread m_thread;
    bool m_gaveUp{ false };
};

namespace {

// Reaches the window's own delivery to its input listeners.
struct WindowInput : PlatformWindow
{
    static void send(int modifiers)
    {
        (g_window.*&WindowInput::setKeyboardModifiers)(modifiers);
        (g_window.*&WindowInput::notifyInputListeners)();
    }
};

using qentest::FixtureType;
using qentest::FixtureTypes;

// Item 100 a ground of minimap colour 10, 101 a plain item; one creature and effect type.
class ClientFunctionsTest : public qentest::GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        FixtureTypes types;
        types.items = { FixtureType().flag(ThingAttrGround, std::string(2, '\0')).flag(ThingAttrMinimapColor, std::string("\x0a\0", 2)),
                        FixtureType() };
        types.creatures.push_back(FixtureType());
        types.effects.push_back(FixtureType());
        loadTypes(types);
        g_map.init();
        m_script.emplace();
    }
    void TearDown() override
    {
        g_dispatcher.poll();
        m_script.reset();
        g_map.shutdown();
        GameTest::TearDown();
    }

    static void setGlobal(const char* name, const LuaObjectPtr& object)
    {
        g_lua.pushObject(object);
        g_lua.setGlobal(name);
    }

    std::string eval(const std::string& expression) { return m_script->eval(expression); }
    std::string run(const std::string& code) { return m_script->run(code); }

    std::optional<qentest::GameScript> m_script;
};

TEST_F(ClientFunctionsTest, ColouringACreatureColoursTheTopThingOfItsTile)
{
    const Position at(100, 100, 7);
    const ItemPtr ground = Item::create(100);
    const ItemPtr item = Item::create(101);
    const auto creature = std::make_shared<Monster>();
    g_map.addThing(ground, at, -1);
    g_map.addThing(item, at, -1);
    g_map.addThing(creature, at, -1);
    ASSERT_EQ(g_map.getTile(at)->getTopThing(), item);
    setGlobal("creature", creature);
    setGlobal("item", item);
    setGlobal("effect", Effect::create());

    ASSERT_EQ(run("g_map.colorizeThing(creature, '#ff0000')"), "");
    EXPECT_EQ(item->getColor(), Color(0xFF, 0x00, 0x00));
    EXPECT_EQ(ground->getColor(), Color::white);
    ASSERT_EQ(run("g_map.removeThingColor(item) g_map.colorizeThing(item, '#00ff00')"), "");
    EXPECT_EQ(item->getColor(), Color(0x00, 0xFF, 0x00));
    ASSERT_EQ(run("g_map.removeThingColor(creature)"), "");
    EXPECT_EQ(item->getColor(), Color::white);

    // nil, an effect and a creature on no tile change nothing.
    ASSERT_EQ(run("g_map.colorizeThing(nil, '#ff0000') g_map.colorizeThing(effect, '#ff0000') g_map.removeThingColor(nil)"), "");
    setGlobal("stray", std::make_shared<Monster>());
    ASSERT_EQ(run("g_map.colorizeThing(stray, '#ff0000')"), "");
    EXPECT_EQ(item->getColor(), Color::white);
    // Without a painter ghost mode has nothing to dim.
    EXPECT_EQ(run("g_map.beginGhostMode(0/0) g_map.endGhostMode()"), "");
}

TEST_F(ClientFunctionsTest, TilesARowOfBlocksApartKeepTheirOwnSlots)
{
    struct Case
    {
        Position first;
        Position second;
    };
    // 1024 rows apart share a block key cut to 16 bits.
    const Case cases[] = {
        { Position(100, 100, 7), Position(100, 1124, 7) },
        { Position(0, 0, 7), Position(0, 1024, 7) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.second.x) + "," + std::to_string(c.second.y));
        const TilePtr first = g_map.createTile(c.first);
        const TilePtr second = g_map.createTile(c.second);
        ASSERT_NE(first, second);
        EXPECT_EQ(g_map.getTile(c.first), first);
        EXPECT_EQ(g_map.getTile(c.second), second);
        EXPECT_EQ(g_map.getTile(c.first)->getPosition(), c.first);
        EXPECT_EQ(g_map.getTile(c.second)->getPosition(), c.second);
        g_map.clean();
    }
    EXPECT_EQ(eval("g_map.createTile({ x = 5, y = 5, z = 7 }) ~= g_map.createTile({ x = 5, y = 1029, z = 7 }) and "
                   "g_map.getTile({ x = 5, y = 5, z = 7 }):getPosition().y .. ' ' .. g_map.getTile({ x = 5, y = 1029, z = 7 }):getPosition().y"),
              "5 1029");
    EXPECT_EQ(eval("g_map.getTile({ x = 65535, y = 65535, z = 255 })"), "nil");

    // Creating over a tile replaces it, and the old one goes with its last holder.
    std::weak_ptr<Tile> old = g_map.createTile(Position(7, 7, 7));
    const TilePtr replacement = g_map.createTile(Position(7, 7, 7));
    EXPECT_TRUE(old.expired());
    EXPECT_EQ(g_map.getTile(Position(7, 7, 7)), replacement);
}

TEST_F(ClientFunctionsTest, GeometryCheckRunsTheSameSeededCases)
{
    for (const char* cases : { "0", "-5", "-2^31" })
        EXPECT_EQ(eval(std::string("g_mapImagery.geometryCheck(") + cases + ")"), "0") << cases;
    const std::string first = eval("g_mapImagery.geometryCheck(1000)");
    EXPECT_EQ(eval("g_mapImagery.geometryCheck(1000)"), first);
    // The minimap's grid keeps neighbouring pictures flush.
    EXPECT_EQ(first, "0");
    EXPECT_EQ(g_mapImagery.geometryCheck(1), 0);
}

TEST_F(ClientFunctionsTest, FactoriesDropTheirArgumentsAndMakeANewObjectEachCall)
{
    for (const char* className : { "ProtocolGame", "Creature", "ThingType", "Effect", "Missile", "StaticText", "UIItem", "UIEffect",
                                   "UIMissile", "UISprite", "UICreature", "UIMap", "UIMinimap", "UIProgressRect", "UIGraph" }) {
        const std::string c = className;
        EXPECT_EQ(eval("(function() local a, b = " + c + ".create(1, 2, 3), " + c + ".create() return a ~= b and getmetatable(a) == " + c
                       + "_mt and getmetatable(b) == " + c + "_mt and select('#', " + c + ".create(1, 2, 3)) end)()"),
                  "1")
            << className;
    }
    EXPECT_EQ(eval("isDrawingViewportEdge()"), "false");
    EXPECT_EQ(run("setDrawViewportEdge(true)"), "");
    EXPECT_EQ(eval("isDrawingViewportEdge()"), "false");
}

TEST_F(ClientFunctionsTest, BadArgumentsEndInCastErrorsOrChangeNothing)
{
    const auto creature = std::make_shared<Monster>();
    creature->setNameShader("outline");
    setGlobal("creature", creature);
    for (const char* call : { "creature:setNameShader({})", "creature:setNameShader()", "creature:setNameShader(true)" })
        EXPECT_NE(run(call).find("C++ call failed: LUA ERROR: attempt to cast a '"), std::string::npos) << call;
    EXPECT_EQ(creature->getNameShader(), "outline");
    EXPECT_EQ(run("Creature.setNameShader(nil, 'glow')"), "");
    EXPECT_EQ(eval("Creature.getNameShader(nil) == nil or Creature.getNameShader(nil) == ''"), "true");
    EXPECT_EQ(creature->getNameShader(), "outline");
    EXPECT_NE(run("g_map.getTile(nil)").find("attempt to cast a 'nil' lua value to 'Position'"), std::string::npos);
    EXPECT_EQ(g_lua.stackSize(), 0);
}

TEST_F(ClientFunctionsTest, TheWalkLockKeepsItsFirstExpiry)
{
    qentest::GameClock clock;
    const auto player = std::make_shared<LocalPlayer>();
    player->setHealthPercent(100);
    setGlobal("player", player);
    ASSERT_EQ(run("player:lockWalk(500) player:lockWalk(100)"), "");
    clock.advance(499);
    EXPECT_EQ(eval("tostring(player:isWalkLocked()) .. ' ' .. tostring(player:canWalk(false)) .. ' ' .. tostring(player:canWalk(true))"),
              "true false true");
    clock.advance(1);
    EXPECT_EQ(eval("tostring(player:isWalkLocked()) .. ' ' .. tostring(player:canWalk(false))"), "false true");
    // A lock past 16 bits keeps the low bits of its number.
    ASSERT_EQ(run("player:lockWalk(70000)"), "");
    clock.advance(70000 - 65536 - 1);
    EXPECT_EQ(eval("player:isWalkLocked()"), "true");
    clock.advance(1);
    EXPECT_EQ(eval("player:isWalkLocked()"), "false");
    ASSERT_EQ(run("player:lockWalk(500) player:unlockWalk()"), "");
    EXPECT_EQ(eval("player:isWalkLocked()"), "false");
}

TEST_F(ClientFunctionsTest, PlayerQueriesAnswerByTheirRules)
{
    const auto player = std::make_shared<LocalPlayer>();
    player->setPosition(Position(100, 100, 7));
    setGlobal("player", player);

    // The level percent is kept in hundredths when the protocol sends 16 bits.
    player->setLevel(10, 4500);
    ASSERT_EQ(run("g_game.enableFeature(" + std::to_string(Kvc::GameLevelPercentU16) + ")"), "");
    EXPECT_EQ(eval("player:getLevelPercent()"), "45");
    ASSERT_EQ(run("g_game.disableFeature(" + std::to_string(Kvc::GameLevelPercentU16) + ")"), "");
    EXPECT_EQ(eval("player:getLevelPercent()"), "4500");

    const ItemPtr ring = Item::create(101);
    ring->setTier(2);
    player->setInventoryItem(Kvc::InventorySlotFinger, ring);
    EXPECT_EQ(eval("tostring(player:hasEquippedItemId(101, 2)) .. ' ' .. tostring(player:hasEquippedItemId(101, 1)) .. ' ' .. "
                   "tostring(player:hasEquippedItemId(0, 0))"),
              "true false false");

    // Sight reaches one tile short of the aware range's first extents.
    const Point range = g_map.getAwareRangeLeftTop();
    const auto sees = [&](int dx, int dy, int dz) {
        return eval("player:hasSight({ x = " + std::to_string(100 + dx) + ", y = " + std::to_string(100 + dy) + ", z = "
                    + std::to_string(7 + dz) + " })");
    };
    EXPECT_EQ(sees(range.x - 1, range.y - 1, 0), "true");
    EXPECT_EQ(sees(-(range.x - 1), -(range.y - 1), 0), "true");
    EXPECT_EQ(sees(range.x, 0, 0), "false");
    EXPECT_EQ(sees(0, -range.y, 0), "false");
    EXPECT_EQ(sees(0, 0, 1), "false");

    // With no extent the player sees nothing, not even its own square.
    g_map.applyAwareRange(AwareRange{});
    EXPECT_EQ(sees(0, 0, 0), "false");
    g_map.restoreDefaultAwareRange();
}

TEST_F(ClientFunctionsTest, StoppingAnAutoWalkCancelsItsScheduledRetry)
{
    qentest::GameClock clock;
    qentest::FakeMapServices map;
    const auto player = std::make_shared<LocalPlayer>();
    player->setPosition(Position(100, 100, 7));
    setGlobal("player", player);
    for (const bool stop : { true, false }) {
        SCOPED_TRACE(stop ? "stopped" : "left alone");
        ASSERT_TRUE(player->autoWalk(Position(105, 100, 7)));
        ASSERT_EQ(map.takePathSearches().size(), 1u);
        ASSERT_TRUE(player->retryAutoWalk());
        if (stop) {
            ASSERT_EQ(run("player:stopAutoWalk()"), "");
        }
        clock.advance(100);
        // The retry searches again; once cancelled it never runs.
        EXPECT_EQ(map.takePathSearches().size(), stop ? 0u : 1u);
        EXPECT_EQ(eval("player:isAutoWalking()"), stop ? "false" : "true");
        player->stopAutoWalk();
    }
}

TEST_F(ClientFunctionsTest, ShiftReachesTheMapViewsInTheOrderTheyWereAdded)
{
    std::string heard;
    const auto view = [&](char name) {
        auto made = std::make_shared<MapView>();
        MapViewPlatform platform;
        // A view refreshes its cursor only when its Shift state changed.
        platform.isCursorChanged = [&heard, name] {
            heard += name;
            return true;
        };
        made->setPlatform(platform);
        return made;
    };
    const auto a = view('a');
    const auto b = view('b');
    g_map.registerMapView(a);
    g_map.registerMapView(b);
    const struct
    {
        int modifiers;
        const char* heard;
    } presses[] = { { Fw::KeyboardShiftModifier, "ab" }, { Fw::KeyboardShiftModifier | Fw::KeyboardCtrlModifier, "" },
                    { Fw::KeyboardCtrlModifier, "ab" }, { Fw::KeyboardNoModifier, "" } };
    for (const auto& press : presses) {
        heard.clear();
        WindowInput::send(press.modifiers);
        EXPECT_EQ(heard, press.heard) << press.modifiers;
        EXPECT_EQ(a->isShiftHeld(), (press.modifiers & Fw::KeyboardShiftModifier) != 0);
        EXPECT_EQ(b->isShiftHeld(), a->isShiftHeld());
    }
    // Added again, a comes after b.
    g_map.unregisterMapView(a);
    g_map.registerMapView(a);
    heard.clear();
    WindowInput::send(Fw::KeyboardShiftModifier);
    EXPECT_EQ(heard, "ba");
    WindowInput::send(Fw::KeyboardNoModifier);
    g_map.unregisterMapView(a);
    g_map.unregisterMapView(b);
}

TEST_F(ClientFunctionsTest, FloorsOutsideTheImageryAnswerWhileTheMutexIsHeld)
{
    MapImageryLockHolder holder(g_mapImagery);
    for (const char* floor : { "16", "-1", "2^31", "-2^31" })
        EXPECT_EQ(eval(std::string("g_mapImagery.hasFloor(") + floor + ")"), "false") << floor;
    ASSERT_TRUE(holder.release());
    // Inside the range the answer waits for the mutex; no floor is loaded.
    EXPECT_EQ(eval("g_mapImagery.hasFloor(0) or g_mapImagery.hasFloor(15)"), "false");
}

TEST_F(ClientFunctionsTest, MinimapColourWalksTheTileFromTheTop)
{
    EXPECT_EQ(eval("g_map.getMinimapColor({ x = 200, y = 200, z = 7 })"), "255");
    const Position at(200, 200, 7);
    g_map.addThing(Item::create(101), at, -1);
    EXPECT_EQ(eval("g_map.getMinimapColor({ x = 200, y = 200, z = 7 })"), "255");
    // The plain item on top gives no colour; the ground below it does.
    g_map.addThing(Item::create(100), at, 0);
    g_map.addThing(Item::create(101), at, -1);
    EXPECT_EQ(eval("g_map.getMinimapColor({ x = 200, y = 200, z = 7 })"), "10");
}

TEST_F(ClientFunctionsTest, HookRecordsReachScriptsAsTables)
{
    ItemDetailData detail;
    detail.inspectionType = 1;
    detail.creatureId = 0x40000001;
    detail.name = "sword";
    detail.imbuements = { 7, 9 };
    detail.descriptions = { { "Weight", "3 oz" }, { "Level", "8" } };
    const auto detailText = [&] {
        push_luavalue(detail);
        g_lua.setGlobal("detail");
        return eval("detail.inspectionType .. ' ' .. detail.creatureId .. ' ' .. detail.name .. ' ' .. tostring(detail.item == nil) .. "
                    "' ' .. table.concat(detail.imbuements, ',') .. ' ' .. detail.descriptions[2].key .. '=' .. detail.descriptions[2].value");
    };
    EXPECT_EQ(detailText(), "1 1073741825 sword true 7,9 Level=8");
    detail.item = Item::create(101);
    EXPECT_EQ(detailText(), "1 1073741825 sword false 7,9 Level=8");
    EXPECT_EQ(eval("getmetatable(detail.item) == Item_mt"), "true");

    // Occupied slots stand at their id + 1; the free ones are absent.
    ImbuementTrackerItem tracker;
    tracker.slot = 4;
    tracker.totalSlots = 3;
    tracker.slots[0] = { "Vampirism", 12, 3600, true };
    tracker.slots[2] = { "Strike", 14, 60, false };
    push_luavalue(tracker);
    g_lua.setGlobal("tracker");
    EXPECT_EQ(eval("tracker.slot .. ' ' .. tracker.totalSlots .. ' ' .. tostring(tracker.item) .. ' ' .. tracker.slots[1].id .. "
                   "tracker.slots[1].name .. ' ' .. tostring(tracker.slots[2]) .. ' ' .. tracker.slots[3].id .. tracker.slots[3].name .. "
                   "tracker.slots[3].iconId .. ' ' .. tracker.slots[3].duration .. ' ' .. tostring(tracker.slots[3].state)"),
              "4 3 nil 0Vampirism nil 2Strike14 60 false");

    // The hooks get the record, and the tracker's list from index 1.
    ASSERT_EQ(run("g_game.onParseItemDetail = function(d) heard = d.name .. ' ' .. tostring(d.item ~= nil) end "
                  "g_game.onUpdateImbuementTracker = function(list) heard = #list .. ' ' .. list[1].slot .. ' ' .. list[2].slot end"),
              "");
    g_game.processItemDetail(detail);
    EXPECT_EQ(eval("heard"), "sword true");
    ImbuementTrackerItem second;
    second.slot = 9;
    g_lua.callGlobalField("g_game", "onUpdateImbuementTracker", std::vector<ImbuementTrackerItem>{ tracker, second });
    EXPECT_EQ(eval("heard"), "2 4 9");
    ASSERT_EQ(run("g_game.onParseItemDetail = nil g_game.onUpdateImbuementTracker = nil"), "");
    EXPECT_EQ(g_lua.stackSize(), 0);
}

} // namespace
