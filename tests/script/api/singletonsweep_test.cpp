// The game singletons handed nil for every object parameter: g_game offline
// and online, g_map with a small map. Nothing is sent, nothing changes, and
// the call neither fails nor crashes.

#include "bindingparameters.h"
#include "game/actionstest.h"
#include "game/kit/gamescript.h"
#include "game/kit/gametest.h"

#include "app/core/eventdispatcher.h"
#include "game/map/core/map.h"
#include "game/map/core/tile.h"
#include "ui/widget/uiwidget.h"
#include "script/luainterface.h"
#include "script/luatest.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

struct SweptCall
{
    std::string name;
    std::string type;
    std::string code;
};

// A script value the parameter accepts, nil for every object.
std::string argumentFor(const std::string& parameter)
{
    if (qentest::isObjectParameter(parameter))
        return "nil";
    if (parameter.find("Position") != std::string::npos && parameter.find('<') == std::string::npos)
        return "{ x = 100, y = 100, z = 7 }";
    if (parameter.find("std::function") != std::string::npos)
        return "function() end";
    if (parameter.find("vector") != std::string::npos || parameter.find("map<") != std::string::npos ||
        parameter.find("Outfit") != std::string::npos)
        return "{}";
    return "nil";
}

// Every function of the singleton table with an object parameter, as a
// call with nil there; derived from the registrations, so new ones count.
std::vector<SweptCall> objectCalls(const std::string& table)
{
    std::vector<SweptCall> calls;
    for (const auto& record : g_lua.getBindings()) {
        if (record.table != table || record.kind != LuaBinding::Kind::Function)
            continue;
        const auto parameters = qentest::bindingParameters(record.type);
        bool takesObject = false;
        std::string arguments;
        for (const auto& parameter : parameters) {
            takesObject = takesObject || qentest::isObjectParameter(parameter);
            arguments += (arguments.empty() ? "" : ", ") + argumentFor(parameter);
        }
        if (takesObject)
            calls.push_back({ record.name, record.type, table + "." + record.name + "(" + arguments + ")" });
    }
    return calls;
}

std::vector<ThingPtr> thingsOf(const TilePtr& tile)
{
    return { tile->getThings().begin(), tile->getThings().end() };
}

// nil is the "no item" of a quick loot, which the server reads as loot all.
const std::set<std::string> NilIsARequest = { "sendQuickLoot" };

// Online, attacking creature 7 ("eve" to the scripts); what that sent is dropped.
class GameSweepOnline : public qentest::ActionsTest
{
protected:
    CreaturePtr attackEve()
    {
        const auto target = creature(7);
        give("eve", target);
        EXPECT_EQ(m_script.run("g_game.attack(eve)"), "");
        sent();
        return target;
    }
};

TEST_F(GameSweepOnline, NilObjectsSendNothingAndChangeNothing)
{
    const auto target = attackEve();
    ASSERT_EQ(g_game.getAttackingCreature(), target);
    hooks();
    const auto calls = objectCalls("g_game");
    ASSERT_GE(calls.size(), 20u);
    for (const auto& call : calls) {
        SCOPED_TRACE(call.code + "  " + call.type);
        EXPECT_EQ(m_script.run(call.code), "");
        const auto requests = sent();
        if (!NilIsARequest.contains(call.name)) {
            EXPECT_EQ(requests, std::vector<std::string>());
        }
        EXPECT_EQ(g_game.getAttackingCreature(), target);
        EXPECT_FALSE(g_game.isFollowing());
        EXPECT_TRUE(g_game.getContainers().empty());
        EXPECT_EQ(g_lua.stackSize(), 0);
    }
    EXPECT_EQ(hooks(), "");
}

TEST_F(GameSweepOnline, CancellingStillClearsTheTarget)
{
    const auto target = attackEve();
    ASSERT_EQ(g_game.getAttackingCreature(), target);
    ASSERT_EQ(m_script.run("g_game.cancelAttack()"), "");
    EXPECT_EQ(g_game.getAttackingCreature(), nullptr);
    EXPECT_EQ(sent().size(), 1u);
    ASSERT_EQ(m_script.run("g_game.follow(eve)"), "");
    ASSERT_EQ(m_script.run("g_game.follow(nil)"), "");
    EXPECT_EQ(g_game.getFollowingCreature(), target);
    // The creature leaving ends the follow as before.
    target->onDisappear();
    g_dispatcher.poll();
    EXPECT_EQ(g_game.getFollowingCreature(), nullptr);
}

TEST_F(GameSweepOnline, ATradeCountThatIsNoNumberSendsNothing)
{
    give("item", item(100, Position(100, 100, 7), 1));
    // A creature where an item belongs arrives as no item.
    give("eve", creature(7));
    ASSERT_EQ(m_script.run("g_game.equipItem(eve) g_game.useWith(eve, item) g_game.inspectNpcTrade(eve)"), "");
    EXPECT_EQ(sent(), std::vector<std::string>());
    const std::string error = m_script.eval("(select(2, pcall(g_game.buyItem, item, {}, true, true)))");
    EXPECT_NE(error.find("attempt to cast a 'table' lua value to 'unsigned short'"), std::string::npos) << error;
    EXPECT_EQ(sent(), std::vector<std::string>());
    // Only the item and a count: both flags false.
    ASSERT_EQ(m_script.run("g_game.buyItem(item, 3)"), "");
    const auto requests = sent();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].rfind("sendBuyItem 100 ", 0), 0u) << requests[0];
    EXPECT_EQ(requests[0].substr(requests[0].size() - 6), " 3 0 0") << requests[0];
}

// What no parameter expects: each in one slot at a time, the others as a
// script would pass them.
const char* const BadValues[] = { "nil", "true", "{}", "widget", "newproxy()", "0/0", "math.huge", "-math.huge", "1e20", "'a\\0b'" };

// These end the session, read or write files, or wait on the network.
bool leavesTheSession(const std::string& name)
{
    static const std::set<std::string> Names = { "loginWorld", "playRecord", "forceLogout", "safeLogout", "cancelLogin", "logout" };
    return Names.contains(name) || name.starts_with("save") || name.starts_with("load");
}

TEST_F(GameSweepOnline, BadValuesInEverySlotFailBeforeAnythingIsSent)
{
    const auto target = attackEve();
    g_lua.pushObject(std::make_shared<UIWidget>());
    g_lua.setGlobal("widget");
    size_t failed = 0;
    for (const auto& record : g_lua.getBindings()) {
        if ((record.table != "g_game" && record.table != "g_map") || record.kind != LuaBinding::Kind::Function ||
            leavesTheSession(record.name))
            continue;
        const auto parameters = qentest::bindingParameters(record.type);
        for (size_t slot = 0; slot < parameters.size(); ++slot) {
            for (const char* bad : BadValues) {
                std::string arguments;
                for (size_t i = 0; i < parameters.size(); ++i)
                    arguments += (i ? ", " : "") + (i == slot ? std::string(bad) : argumentFor(parameters[i]));
                const std::string code = record.table + "." + record.name + "(" + arguments + ")";
                SCOPED_TRACE(code + "  " + record.type);
                const std::string error = m_script.run(code);
                const auto requests = sent();
                if (!error.empty()) {
                    ++failed;
                    // A cast, or the version setters' own refusal while online.
                    EXPECT_TRUE(error.find("attempt to cast a '") != std::string::npos ||
                                error.find("while online") != std::string::npos)
                        << error;
                    EXPECT_EQ(requests, std::vector<std::string>());
                    EXPECT_EQ(g_game.getAttackingCreature(), target);
                }
                EXPECT_EQ(g_lua.stackSize(), 0);
                if (g_game.getAttackingCreature() != target)
                    attackEve();
            }
        }
    }
    EXPECT_GT(failed, 100u);
    g_lua.pushNil();
    g_lua.setGlobal("widget");
}

class SingletonSweepOffline : public qentest::GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        qentest::FixtureTypes types;
        types.items = { qentest::FixtureType().flag(ThingAttrGround, std::string(2, '\0')), qentest::FixtureType() };
        loadTypes(types);
        m_script.emplace();
        g_map.init();
    }
    void TearDown() override
    {
        g_map.clean();
        g_dispatcher.poll();
        g_map.shutdown();
        m_script.reset();
        GameTest::TearDown();
    }

    std::optional<qentest::GameScript> m_script;
};

TEST_F(SingletonSweepOffline, GameFunctionsTakeNilQuietly)
{
    const auto calls = objectCalls("g_game");
    for (const auto& call : calls) {
        SCOPED_TRACE(call.code + "  " + call.type);
        LogCapture log;
        EXPECT_EQ(m_script->run(call.code), "");
        EXPECT_EQ(log.text(), "");
        EXPECT_FALSE(g_game.isOnline());
        EXPECT_EQ(g_game.getProtocolGame(), nullptr);
        EXPECT_EQ(g_game.getAttackingCreature(), nullptr);
        EXPECT_EQ(g_lua.stackSize(), 0);
    }
}

TEST_F(SingletonSweepOffline, MapFunctionsTakeNilAndKeepTheMap)
{
    ASSERT_EQ(m_script->run(R"(
        here = { x = 100, y = 100, z = 7 }
        g_map.addThing(Item.create(100), here, -1)
        g_map.addThing(Item.create(101), here, -1)
    )"),
              "");
    const TilePtr tile = g_map.getTile(Position(100, 100, 7));
    ASSERT_NE(tile, nullptr);
    const auto before = thingsOf(tile);
    ASSERT_EQ(before.size(), 2u);
    const auto calls = objectCalls("g_map");
    ASSERT_GE(calls.size(), 5u);
    for (const auto& call : calls) {
        SCOPED_TRACE(call.code + "  " + call.type);
        EXPECT_EQ(m_script->run(call.code), "");
        g_dispatcher.poll();
        EXPECT_EQ(g_map.getTile(Position(100, 100, 7)), tile);
        EXPECT_EQ(thingsOf(tile), before);
        EXPECT_EQ(g_map.getTiles(-1).size(), 1u);
        EXPECT_EQ(g_lua.stackSize(), 0);
    }
    // A tile's own addThing takes nil the same way.
    EXPECT_EQ(m_script->run("g_map.getTile(here):addThing(nil, 0)"), "");
    EXPECT_EQ(thingsOf(tile), before);
}

} // namespace
