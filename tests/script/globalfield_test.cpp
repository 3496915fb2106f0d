#include "luatest.h"

#include "app/core/stats.h"
#include "app/stdext/thread.h"
#include "script/luabinder.h"
#include "script/luaglobalfield.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <tuple>

class HookThing : public LuaObject
{
};

namespace {

class GlobalFieldTest : public LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        g_lua.registerClass("HookThing");
    }

    // Raises the hook with the log captured; returns what was logged.
    template<typename... T>
    static std::string raise(std::string_view global, std::string_view field, const T&... values)
    {
        LogCapture log;
        g_lua.callGlobalField(global, field, values...);
        return log.text();
    }
};

TEST_F(GlobalFieldTest, NoListenerIsSilent)
{
    run("g_game = { onOther = function() end } g_app = { onClose = nil }");
    g_lua.pushString("below");
    const struct { const char* global; const char* field; } cases[] = {
        { "g_missing", "onGameStart" }, { "g_game", "onGameStart" }, { "g_app", "onClose" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(raise(c.global, c.field, 1, std::string("x")), "") << c.global << "." << c.field;
        EXPECT_FALSE(g_lua.callGlobalField<bool>(c.global, c.field)) << c.global << "." << c.field;
        ASSERT_EQ(g_lua.stackSize(), 1) << c.global << "." << c.field;
    }
    EXPECT_EQ(g_lua.toString(1), "below");

    // Hooks are timed under global:field.
    run("g_game.onSlow = function() local t = os.clock() while os.clock() - t < 0.002 do end end");
    g_stats.clear(4);
    g_stats.resume();
    raise("g_game", "onSlow");
    g_stats.pause();
    EXPECT_NE(g_stats.get(4, 10, false).find("g_game:onSlow"), std::string::npos) << g_stats.get(4, 10, false);
    g_stats.clearAll();
}

TEST_F(GlobalFieldTest, ValuesArriveInOrderAndResultsArePopped)
{
    run("calls = '' g_game = { onTalk = function(name, level, thing) "
        "calls = calls .. name .. ',' .. level .. ',' .. tostring(thing) .. ';' return 1, 2, 3 end }");
    g_lua.pushString("below");
    EXPECT_EQ(raise("g_game", "onTalk", std::string("Ann"), 12, std::shared_ptr<HookThing>()), "");
    ASSERT_EQ(g_lua.stackSize(), 1);
    EXPECT_EQ(runString("return calls"), "Ann,12,nil;");
}

TEST_F(GlobalFieldTest, SlotsStopAtTheFirstTrue)
{
    run("calls = '' g_game = { onWalk = { "
        "function(d) calls = calls .. 'a' .. tostring(d) end, "
        "function(d) calls = calls .. 'b' .. tostring(d) return true end, "
        "function(d) calls = calls .. 'c' .. tostring(d) end } }");
    EXPECT_EQ(raise("g_game", "onWalk", 4), "");
    EXPECT_EQ(g_lua.stackSize(), 0);
    EXPECT_EQ(runString("return calls"), "a4b4");
    EXPECT_TRUE(g_lua.callGlobalField<bool>("g_game", "onWalk"));
}

TEST_F(GlobalFieldTest, ResultFormReadsTheTopmostResult)
{
    const struct { const char* hook; bool expected; } cases[] = {
        { "function() end", false },
        { "function() return 'keep' end", true },
        { "function() return true, false end", false },
        { "function() error('broken') end", false },
    };
    for (const auto& c : cases) {
        run(std::string("g_app = { onClose = ") + c.hook + " }");
        bool result = !c.expected;
        {
            LogCapture log;
            result = g_lua.callGlobalField<bool>("g_app", "onClose");
        }
        EXPECT_EQ(result, c.expected) << c.hook;
        EXPECT_EQ(g_lua.stackSize(), 0) << c.hook;
    }
}

TEST_F(GlobalFieldTest, FailuresAreLoggedAndTheNextCallWorks)
{
    run("count = 0 g_game = { onPing = function() count = count + 1 if count == 1 then error('first') end end }");
    EXPECT_NE(raise("g_game", "onPing").find("Protected lua call failed: "), std::string::npos);
    EXPECT_EQ(raise("g_game", "onPing"), "");
    EXPECT_EQ(runString("return count"), "2");

    run("g_number = 5 g_text = 'abc'");
    g_lua.pushString("below");
    EXPECT_NE(raise("g_number", "onPing").find("attempt to index global 'g_number' (a number value)"), std::string::npos);
    EXPECT_EQ(raise("g_text", "onPing"), "");
    EXPECT_EQ(g_lua.stackSize(), 1);
}

TEST_F(GlobalFieldTest, ForeignThreadOnlyWarnsWhileAScriptThreadIsSet)
{
    run("calls = 0 g_game = { onTalk = function() calls = calls + 1 end }");
    // Before the loops: no script thread, any thread may raise.
    raise("g_game", "onTalk");
    EXPECT_EQ(runString("return calls"), "1");

    g_scriptThread.record(stdext::get_thread_id());
    std::string logged;
    bool answer = true;
    {
        LogCapture log;
        std::thread([&] {
            g_lua.callGlobalField("g_game", "onTalk", std::string("x"));
            answer = g_lua.callGlobalField<bool>("g_game", "onTalk");
        }).join();
        logged = log.text();
    }
    EXPECT_FALSE(answer);
    EXPECT_NE(logged.find("CallGlobalField(g_game, onTalk) is being called outside the context of the lua call."), std::string::npos) << logged;
    EXPECT_EQ(runString("return calls"), "1");
    EXPECT_EQ(g_lua.stackSize(), 0);
}

TEST_F(GlobalFieldTest, PopValueReadsObjectsAndRefusesOthers)
{
    auto thing = std::make_shared<HookThing>();
    g_lua.pushObject(thing);
    EXPECT_EQ(g_lua.popValue<std::shared_ptr<HookThing>>(), thing);
    g_lua.pushNil();
    EXPECT_EQ(g_lua.popValue<std::shared_ptr<HookThing>>(), nullptr);
    EXPECT_EQ(g_lua.stackSize(), 0);
    g_lua.pushNumber(3);
    try {
        g_lua.popValue<std::shared_ptr<HookThing>>();
        FAIL() << "no exception";
    } catch (const LuaBadValueCastException& e) {
        EXPECT_NE(std::string(e.what()).find("attempt to cast a 'number' lua value to 'std::shared_ptr<HookThing>'"), std::string::npos) << e.what();
    }
    EXPECT_EQ(g_lua.stackSize(), 1);
    g_lua.pop();
}

}

namespace {

TEST_F(GlobalFieldTest, HookCasesLeaveTheStackAsTheyFoundIt)
{
    struct Case
    {
        const char* name;
        const char* hook; // the value of g_game.onX
        std::function<void()> raise;
        const char* seen;   // what the handlers wrote into `seen`
        const char* logged; // a text of the log, "" for a silent raise
    };
    const auto plain = [] { g_lua.callGlobalField("g_game", "onX", 1); };
    const Case cases[] = {
        { "nil field", "nil", plain, "", "" },
        { "three returns are dropped", "function(v) seen = seen .. v return 1, 2, 3 end", plain, "1", "" },
        { "slots stop at a true", "{ function() seen = seen .. 'a' end, function() seen = seen .. 'b' return true end, "
                                  "function() seen = seen .. 'c' end }",
          plain, "ab", "" },
        { "a two-value slot ends the walk", "{ function() seen = seen .. 'a' return 1, 2 end, function() seen = seen .. 'b' end }", plain, "a",
          "function call didn't return the expected number of results" },
        { "a false slot, then a failing one", "{ function() seen = seen .. 'a' return false end, function() error('broken') end, "
                                              "function() seen = seen .. 'c' end }",
          plain, "a", "Lua exception: " },
        { "the number 5", "5", plain, "", "attempt to call a non function value" },
        { "a string slot", "{ function() seen = seen .. 'a' end, 'text' }", plain, "a", "attempt to call a non function" },
        { "2^32 - 1 stays positive", "function(v) seen = string.format('%.0f', v) end",
          [] { g_lua.callGlobalField("g_game", "onX", uint32_t(4294967295u)); }, "4294967295", "" },
        { "2^53 + 1 rounds to 2^53", "function(v) seen = string.format('%.0f', v) end",
          [] { g_lua.callGlobalField("g_game", "onX", uint64_t(9007199254740993ull)); }, "9007199254740992", "" },
        { "a null text is nil", "function(v) seen = type(v) end", [] { g_lua.callGlobalField("g_game", "onX", static_cast<const char*>(nullptr)); },
          "nil", "" },
        { "an empty pointer leaves its tuple index empty", "function(t) seen = tostring(t[1]) .. tostring(t[2]) .. tostring(t[3]) end",
          [] { g_lua.callGlobalField("g_game", "onX", std::make_tuple(1, std::shared_ptr<HookThing>(), std::string("z"))); }, "1nilz", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        run(std::string("seen = '' g_game = { onX = ") + c.hook + " }");
        g_lua.pushString("below");
        std::string logged;
        {
            LogCapture log;
            c.raise();
            logged = log.text();
        }
        EXPECT_EQ(runString("return seen"), c.seen);
        if (*c.logged) {
            EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
        } else {
            EXPECT_EQ(logged, "");
        }
        ASSERT_EQ(g_lua.stackSize(), 1);
        EXPECT_EQ(g_lua.toString(-1), "below");
        g_lua.clearStack();
    }
}

TEST_F(GlobalFieldTest, PausedStatisticsTakeNoSample)
{
    run("g_game = { onX = function() end }");
    g_stats.clear(4);
    g_stats.resume();
    // A timed sample, so that the report lists every name.
    g_stats.add(4, std::make_unique<Stats::Sample>(Stats::Sample{ 1000, "pad", "" }));
    g_stats.pause();
    g_lua.callGlobalField("g_game", "onX");
    g_lua.callGlobalField("g_game", "onMissing");
    EXPECT_EQ(g_stats.get(4, 100, false).find("g_game:"), std::string::npos);
    g_stats.resume();
    g_lua.callGlobalField("g_game", "onX");
    g_lua.callGlobalField("g_game", "onMissing");
    g_stats.pause();
    const std::string report = g_stats.get(4, 100, false);
    EXPECT_NE(report.find("g_game:onX"), std::string::npos) << report;
    EXPECT_NE(report.find("g_game:onMissing"), std::string::npos) << report;
    g_stats.clearAll();
}

}
