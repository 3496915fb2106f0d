#include "script/api/framework/coreapi.h"

#include "app/core/clock.h"
#include "app/core/eventdispatcher.h"
#include "resources/config/config.h"
#include "script/luabinder.h"
#include "script/luatest.h"

#include <memory>
#include <string>

namespace {

class CoreApiTest : public LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        script::registerClockApi();
        script::registerDispatcherApi();
        script::registerConfigApi();
        script::registerEventApi();
        g_dispatcher.init();
        g_clock.pinForTesting(s_now);
        g_clock.update();
    }
    void TearDown() override
    {
        g_dispatcher.poll();
        g_clock.pinForTesting(-1);
        g_clock.update();
        LuaTest::TearDown();
    }

    static void advance(int millis)
    {
        s_now += millis * 1000;
        g_clock.pinForTesting(s_now);
        g_clock.update();
    }

    static inline int64_t s_now = 20'000'000;
};

}

TEST_F(CoreApiTest, ScriptsScheduleEventsThatKeepTheirCallbackOnThemselves)
{
    run("ran = 0 "
        "local function f() ran = ran + 1 end "
        "ev = g_dispatcher.scheduleEvent(f, 10) ev.callback = f "
        "cycle = g_dispatcher.cycleEventEx('tick', function() ran = ran + 10 end, 5) "
        "plain = g_dispatcher.addEvent(function() ran = ran + 100 end)");
    EXPECT_EQ(runString("return ev:getClassName() .. ' ' .. plain:getClassName() .. ' ' .. tostring(ev.callback ~= nil) .. ' ' .. "
                        "ev:delay() .. ' ' .. ev:maxCycles() .. ' ' .. cycle:maxCycles() .. ' ' .. tostring(ev:isExecuted())"),
              "ScheduledEvent Event true 10 1 0 false");
    // Only the callback kept on its event survives a collection.
    std::string log;
    {
        LogCapture capture;
        run("collectgarbage()");
        g_dispatcher.poll();
        advance(10);
        g_dispatcher.poll();
        log = capture.text();
    }
    EXPECT_EQ(runString("return tostring(ran) .. ' ' .. tostring(plain:isExecuted()) .. ' ' .. tostring(ev:isExecuted()) .. ' ' .. "
                        "ev:cyclesExecuted() .. ' ' .. ev:remainingTicks()"),
              "1 true true 1 0");
    EXPECT_NE(log.find("Lua function callback failed: "), std::string::npos) << log;
    // Through the chain to Event; and execute reaches the override.
    run("cycle:cancel()");
    EXPECT_EQ(runString("cycle:execute() return tostring(cycle:isCanceled()) .. ' ' .. cycle:cyclesExecuted()"), "true 2");
    EXPECT_EQ(runString("return tostring(g_clock.millis()) .. ' ' .. tostring(g_clock.micros())"), "20010 20010000");
}

TEST_F(CoreApiTest, FieldsFirstStoredOnAQueuedEventLastUntilItsFinalHolderGoes)
{
    // Posted by the engine; a script first reaches it while it waits in the
    // queue, and stores fields on it and on a second handle to it.
    int ran = 0;
    EventPtr event = g_dispatcher.addEventEx("engine work", [&ran] { ++ran; });
    g_lua.pushObject(event);
    g_lua.setGlobal("queued");
    g_lua.pushObject(event);
    g_lua.setGlobal("again");
    run("queued.note = 'kept' "
        "watch = setmetatable({}, { __mode = 'v' }) "
        "local payload = {} again.payload = payload watch[1] = payload");
    g_dispatcher.poll();
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(runString("return tostring(queued:isExecuted()) .. ' ' .. again.note .. ' ' .. tostring(queued.payload == watch[1])"),
              "true kept true");

    // The run let the dispatcher's hold go; the script's two and ours remain.
    EXPECT_EQ(event.use_count(), 3);
    run("queued = nil again = nil");
    g_lua.collectGarbage();
    EXPECT_EQ(event.use_count(), 1);
    EXPECT_EQ(runString("return tostring(watch[1] ~= nil)"), "true");
    event.reset();
    g_lua.collectGarbage();
    EXPECT_EQ(runString("return tostring(watch[1] == nil)"), "true");
}

TEST_F(CoreApiTest, CallbacksMustBeFunctionsAndConfigsAnswerThroughTheirClass)
{
    for (const auto& [value, type] : { std::pair{ "5", "number" }, std::pair{ "{}", "table" } }) {
        const std::string error = runString(std::string("return select(2, pcall(g_dispatcher.addEvent, ") + value + "))");
        EXPECT_NE(error.find(std::string("attempt to cast a '") + type + "' lua value to 'std::function<void ()>'"), std::string::npos)
            << error;
    }

    auto config = std::make_shared<Config>();
    g_lua.pushObject(config);
    g_lua.setGlobal("config");
    EXPECT_EQ(runString("config:setValue('volume', '7') config:setList('names', {'a', 'b'}) "
                        "return config:getValue('volume') .. ' ' .. table.concat(config:getList('names'), ',') .. ' ' .. "
                        "tostring(config:exists('volume')) .. ' ' .. config:getFileName() .. '|'"),
              "7 a,b true |");
    std::string result;
    std::string log;
    {
        LogCapture capture;
        result = runString("return tostring(Config.save(nil))");
        log = capture.text();
    }
    EXPECT_EQ(result, "false");
    EXPECT_NE(log.find(luabinder::NilObjectWarning), std::string::npos) << log;
    EXPECT_EQ(g_lua.stackSize(), 0);
}
