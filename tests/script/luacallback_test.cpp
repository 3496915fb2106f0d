#include "luatest.h"

#include "app/core/eventdispatcher.h"
#include "app/core/logger.h"
#include "script/luacallback.h"

#include <functional>
#include <string>
#include <string_view>

namespace {

using LuaCallbackTest = LuaTest;

// Raised with the traceback of where the callback was called.
constexpr const char* Expired = "Lua function callback failed: LUA ERROR: attempt to call an expired lua function from C++,"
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
        EXPECT_NE(logged.find("stack traceback:"), std::string::npos) << logged;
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

size_t occurrences(std::string_view text, std::string_view what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

TEST_F(LuaCallbackTest, DispatchedCallbacksRunOrFailOncePerEvent)
{
    g_dispatcher.init();
    run("count = 0 held = function() count = count + 1 end "
        "raising = function() error('broken') end");
    g_lua.getGlobal("held");
    const auto held = g_lua.castValue<std::function<void()>>(-1);
    g_lua.getGlobal("raising");
    const auto raising = g_lua.castValue<std::function<void()>>(-1);
    run("return function() count = count + 100 end");
    const auto inlined = g_lua.castValue<std::function<void()>>(-1);
    g_lua.clearStack();
    g_lua.collectGarbage();

    for (int poll = 0; poll < 3; ++poll) {
        g_dispatcher.addEvent(held);
        g_dispatcher.poll();
    }
    EXPECT_EQ(runString("return tostring(count)"), "3");

    LogCapture log;
    g_dispatcher.addEvent(inlined);
    g_dispatcher.addEvent(raising);
    g_dispatcher.poll();
    const std::string logged = log.text();
    EXPECT_EQ(occurrences(logged, "attempt to call an expired lua function"), 1u) << logged;
    EXPECT_EQ(occurrences(logged, "Lua exception: "), 1u) << logged;
    EXPECT_EQ(occurrences(logged, "Lua function callback failed: "), 2u) << logged;
    EXPECT_EQ(runString("return tostring(count)"), "3");
    EXPECT_EQ(g_lua.stackSize(), 0);
}

// A listener that fails is not fed its own failure lines; an expired one is
// dropped after its one failure line.
TEST_F(LuaCallbackTest, FailingLogListenerDoesNotFeedItself)
{
    using Listener = std::function<void(Fw::LogLevel, std::string_view, long long)>;
    g_dispatcher.init();
    g_dispatcher.poll();
    run("calls = 0 raising = function() calls = calls + 1 error('listener broke') end");
    g_lua.getGlobal("raising");
    const auto raising = g_lua.castValue<Listener>(-1);
    run("return function() end");
    const auto expired = g_lua.castValue<Listener>(-1);
    g_lua.clearStack();
    g_lua.collectGarbage();

    for (const Listener& listener : { raising, expired }) {
        g_logger.setOnLog(listener);
        std::string logged;
        {
            LogCapture log;
            g_logger.warning("a line for the listener");
            for (int poll = 0; poll < 10; ++poll)
                g_dispatcher.poll();
            logged = log.text();
        }
        EXPECT_EQ(occurrences(logged, "Lua function callback failed: "), 1u) << logged;
    }
    EXPECT_EQ(runString("return tostring(calls)"), "1");

    // The expired listener is gone: new lines fail nowhere.
    {
        LogCapture log;
        g_logger.warning("another line");
        for (int poll = 0; poll < 3; ++poll)
            g_dispatcher.poll();
        EXPECT_EQ(occurrences(log.text(), "Lua function callback failed: "), 0u) << log.text();
    }
    g_logger.setOnLog(nullptr);
}

}
