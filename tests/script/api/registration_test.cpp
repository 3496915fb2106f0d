#include "app/core/logger.h"
#include "resources/config/config.h"
#include "script/api/framework/applicationapi.h"
#include "script/luabinder.h"
#include "script/luatest.h"

#include <memory>
#include <string>

namespace {

class RegistrationTest : public LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        script::registerFrameworkApi();
    }
    void TearDown() override
    {
        g_logger.setLevel(Fw::LogDebug);
        LuaTest::TearDown();
    }
};

}

TEST(RegistrationDeathTest, BindingIntoAMissingTableStopsStartUp)
{
    g_lua.init();
    const auto bindIntoMissingClass = [] { g_lua.bindClassMemberFunction<Config, bool()>("save", &Config::save); };
    EXPECT_EXIT(bindIntoMissingClass(), testing::ExitedWithCode(255),
                "Cannot bind 'save' into 'Config': the table is not registered");
    EXPECT_EXIT(g_lua.bindSingletonFunction("g_nothing", "call", [](LuaInterface*) { return 0; }), testing::ExitedWithCode(255),
                "Cannot bind 'call' into 'g_nothing'");
    g_lua.terminate();
}

TEST_F(RegistrationTest, ScriptFatalLinesKeepTheLevelRule)
{
    g_logger.setLevel(static_cast<Fw::LogLevel>(Fw::LogFatal + 1));
    EXPECT_EQ(runString("g_logger.fatal('dropped') return 'still running'"), "still running");
    g_logger.setLevel(Fw::LogDebug);
    EXPECT_EXIT(run("g_logger.fatal('the end')"), testing::ExitedWithCode(255), "the end");
}

TEST_F(RegistrationTest, BadCallsLeaveStackAndStateAlone)
{
    struct Case
    {
        const char* code;
        const char* error;
    };
    const Case cases[] = {
        { "return g_logger.setLevel({})", "attempt to cast a 'table' lua value to 'Fw::LogLevel'" },
        { "return stringtoip('host')", "Invalid argument" },
        { "return g_modules.getModule({}).x", "attempt to index" },
    };
    for (const auto& c : cases) {
        const std::string error = runString(std::string("return select(2, pcall(function() ") + c.code + " end))");
        EXPECT_NE(error.find(c.error), std::string::npos) << c.code << ": " << error;
        EXPECT_EQ(g_lua.stackSize(), 0) << c.code;
    }
    // A dot call of a member gets no object: warned, default result.
    std::string log;
    {
        LogCapture capture;
        EXPECT_EQ(runString("return tostring(Module.isLoaded()) .. ' ' .. Module.getName() .. '|'"), "false |");
        log = capture.text();
    }
    EXPECT_NE(log.find(luabinder::NilObjectWarning), std::string::npos) << log;
    EXPECT_EQ(runString("return tostring(g_logger.getLevel())"), std::to_string(Fw::LogDebug));
}

TEST_F(RegistrationTest, TwoGroupsShareOneApplicationTable)
{
    EXPECT_EQ(runString("return type(g_app.exit) .. ' ' .. type(g_app.getFps) .. ' ' .. tostring(g_qen.enforcesModuleLock())"),
              "function function true");
    EXPECT_EQ(runString("local e = g_dispatcher.scheduleEvent(function() end, 5) e:cancel() "
                        "return tostring(e:isCanceled()) .. ' ' .. e:getClassName()"),
              "true ScheduledEvent");
}
