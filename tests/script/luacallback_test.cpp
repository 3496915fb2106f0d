#include "luatest.h"

#include "script/luacallback.h"

#include <functional>
#include <string>

namespace {

using LuaCallbackTest = LuaTest;

constexpr const char* Expired = "Lua function callback failed: LUA ERROR:\nattempt to call an expired lua function from C++,"
                                "did you forget to hold a reference for that function?";

// Runs the callable with the log captured; returns what was logged.
template<typename Callable, typename... Args>
std::string invoke(const Callable& callable, Args... args)
{
    LogCapture log;
    callable(args...);
    return log.text();
}

TEST_F(LuaCallbackTest, ConversionTakesFunctionsAndNilOnly)
{
    run("f = function() end");
    g_lua.pushString("below");
    g_lua.pushNil();
    EXPECT_FALSE(g_lua.castValue<std::function<void()>>(-1));
    g_lua.pop();
    g_lua.getGlobal("f");
    EXPECT_TRUE(g_lua.castValue<std::function<void()>>(-1));
    g_lua.pop();

    const struct { const char* value; const char* type; } refused[] = {
        { "return 5", "number" }, { "return {}", "table" }, { "return 'text'", "string" },
    };
    for (const auto& c : refused) {
        run(c.value);
        try {
            g_lua.castValue<std::function<void(Fw::LogLevel, std::string_view, long long)>>(-1);
            ADD_FAILURE() << c.value;
        } catch (const LuaBadValueCastException& e) {
            EXPECT_NE(std::string(e.what()).find(std::string("attempt to cast a '") + c.type + "' lua value to 'std::function<void ("),
                      std::string::npos) << e.what();
        }
        g_lua.pop();
        EXPECT_EQ(g_lua.stackSize(), 1) << c.value;
    }
}

TEST_F(LuaCallbackTest, KeptFunctionRunsEveryTimeWithTheStackUnchanged)
{
    run("count = 0 f = function() count = count + 1 return 1, 2 end");
    g_lua.getGlobal("f");
    const auto first = g_lua.castValue<std::function<void()>>(-1);
    const auto second = g_lua.castValue<std::function<void()>>(-1);
    g_lua.pop();
    g_lua.pushString("below");
    EXPECT_EQ(invoke(first), "");
    EXPECT_EQ(invoke(second), "");
    EXPECT_EQ(invoke(first), "");
    EXPECT_EQ(g_lua.stackSize(), 1);
    EXPECT_EQ(g_lua.toString(1), "below");
    g_lua.pop();
    EXPECT_EQ(runString("return count"), "3");
    EXPECT_NE(first.target<LuaFunctionCallback>()->weakRef(), second.target<LuaFunctionCallback>()->weakRef());
}

TEST_F(LuaCallbackTest, ExpiredFunctionLogsAndDoesNothing)
{
    run("return function() called = true end");
    const auto callback = g_lua.castValue<std::function<void()>>(-1);
    g_lua.pop();
    g_lua.collectGarbage();
    g_lua.pushString("below");
    for (int i = 0; i < 2; ++i) {
        const std::string logged = invoke(callback);
        EXPECT_NE(logged.find(Expired), std::string::npos) << logged;
        EXPECT_EQ(g_lua.stackSize(), 1);
    }
    g_lua.pop();
    EXPECT_EQ(runString("return tostring(called)"), "nil");

    // A newer function never takes the expired one's id.
    run("keep = function() called = true end return keep");
    const auto newer = g_lua.castValue<std::function<void()>>(-1);
    g_lua.pop();
    EXPECT_NE(invoke(callback).find(Expired), std::string::npos);
    EXPECT_EQ(runString("return tostring(called)"), "nil");
    EXPECT_EQ(invoke(newer), "");
    EXPECT_EQ(runString("return tostring(called)"), "true");
}

TEST_F(LuaCallbackTest, ScriptErrorIsLoggedAndTheNextCallRunsAgain)
{
    run("count = 0 f = function() count = count + 1 error('broken ' .. count) end");
    g_lua.getGlobal("f");
    const auto callback = g_lua.castValue<std::function<void()>>(-1);
    g_lua.pop();
    for (int i = 1; i <= 2; ++i) {
        const std::string logged = invoke(callback);
        EXPECT_NE(logged.find("Lua function callback failed: LUA ERROR:\ntest:1: broken " + std::to_string(i)), std::string::npos) << logged;
        EXPECT_EQ(g_lua.stackSize(), 0);
    }
}

TEST_F(LuaCallbackTest, LogListenerGetsLevelTextAndTime)
{
    run("listener = function(level, text, time) got = type(level) .. level .. '|' .. text .. '|' .. type(time) .. string.format('%.0f', time) end");
    g_lua.getGlobal("listener");
    const auto listener = g_lua.castValue<std::function<void(Fw::LogLevel, std::string_view, long long)>>(-1);
    g_lua.pop();
    const std::string text("a\0b", 3);
    EXPECT_EQ(invoke(listener, Fw::LogWarning, std::string_view(text), 1765843200LL), "");
    EXPECT_EQ(runString("return (got:gsub('%z', '0'))"), "number3|a0b|number1765843200");
}

}
