#include "luatest.h"

#include "app/core/logger.h"
#include "app/stdext/exception.h"

#include <pthread.h>

#include <stdexcept>

using LuaCallTest = LuaTest;

namespace {

size_t count(std::string_view text, std::string_view part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

}

TEST_F(LuaCallTest, SafeCallFitsTheResultsToTheExpectedCount)
{
    const struct { const char* body; int expected; int left; const char* values; } cases[] = {
        { "return 1, 2, 3", 2, 2, "1 2" },
        { "return", 2, 2, "nil nil" },
        { "return 1, 2, 3", -1, 3, "1 2 3" },
        { "return 1", 0, 0, "" },
    };
    for (const auto& c : cases) {
        g_lua.pushString("below");
        load(c.body);
        g_lua.pushInteger(10); // an argument, consumed by the call
        EXPECT_EQ(g_lua.safeCall(1, c.expected), c.left) << c.body;
        ASSERT_EQ(g_lua.stackSize(), c.left + 1) << c.body;
        std::string values;
        for (int i = 2; i <= c.left + 1; ++i)
            values += (values.empty() ? "" : " ") + (g_lua.isNil(i) ? std::string("nil") : g_lua.toString(i));
        EXPECT_EQ(values, c.values) << c.body;
        EXPECT_EQ(g_lua.toString(1), "below") << c.body;
        g_lua.clearStack();
    }
}

TEST_F(LuaCallTest, SafeCallTurnsAScriptErrorIntoAnException)
{
    g_lua.pushString("below");
    load("local function inner() error('broken thing') end\ninner()", "@/modules/corelib/broken.lua");
    LogCapture log;
    try {
        g_lua.safeCall(0, 0);
        FAIL() << "no exception";
    } catch (const LuaException& e) {
        const std::string what = e.what();
        EXPECT_EQ(what.rfind("LUA ERROR:\n/modules/corelib/broken.lua:1: broken thing\nstack traceback:", 0), 0u) << what;
        EXPECT_TRUE(contains(what, "in function 'inner'")) << what;
    }
    EXPECT_EQ(g_lua.stackSize(), 0);
    EXPECT_TRUE(contains(log.text(), "Lua exception: /modules/corelib/broken.lua:1: broken thing")) << log.text();
}

TEST_F(LuaCallTest, ErrorHandlerKeepsAnExistingTraceback)
{
    load("error('failed here\\nstack traceback:\\n\\tsomewhere', 0)");
    LogCapture log;
    try {
        g_lua.safeCall(0, 0);
        FAIL() << "no exception";
    } catch (const LuaException& e) {
        EXPECT_STREQ(e.what(), "LUA ERROR:\nfailed here\nstack traceback:\n\tsomewhere");
    }
}

TEST_F(LuaCallTest, LuaExceptionsAndTheStack)
{
    g_lua.pushInteger(1);
    g_lua.pushInteger(2);
    const LuaException plain("raw text");
    EXPECT_STREQ(plain.what(), "LUA ERROR:\nraw text");
    EXPECT_EQ(g_lua.stackSize(), 0);

    g_lua.pushInteger(1);
    const LuaException traced("with trace", 0);
    EXPECT_EQ(std::string(traced.what()).rfind("LUA ERROR: with trace\nstack traceback:", 0), 0u) << traced.what();

    g_lua.pushInteger(1);
    g_lua.pushInteger(2);
    const LuaBadValueCastException cast("number", "std::shared_ptr<UIWidget>");
    EXPECT_EQ(g_lua.stackSize(), 2);
    EXPECT_EQ(std::string(cast.what()).rfind("LUA ERROR: attempt to cast a 'number' lua value to 'std::shared_ptr<UIWidget>'\nstack traceback:", 0), 0u)
        << cast.what();

    const LuaBadNumberOfArgumentsException counted(2, 3);
    EXPECT_EQ(std::string(counted.what()).rfind("LUA ERROR: attempt to call a function with wrong number of arguments (expected 2, but got 3)\n", 0), 0u)
        << counted.what();
    const LuaBadNumberOfArgumentsException uncounted;
    EXPECT_EQ(std::string(uncounted.what()).rfind("LUA ERROR: attempt to call a function with wrong number of arguments\n", 0), 0u);
    EXPECT_EQ(g_lua.stackSize(), 2);

    // Handled like every engine exception at the boundaries.
    EXPECT_THROW(throw LuaException("x"), stdext::exception);
}

TEST_F(LuaCallTest, SignalCallOverAFunction)
{
    run("function answer(a, b) return a + b end");
    g_lua.getGlobal("answer");
    g_lua.pushInteger(2);
    g_lua.pushInteger(3);
    EXPECT_EQ(g_lua.signalCall(2, 1), 1);
    EXPECT_EQ(g_lua.popInteger(), 5);
    EXPECT_EQ(g_lua.stackSize(), 0);

    // Fewer results than asked for: logged, then filled with nil.
    run("function nothing() end");
    g_lua.getGlobal("nothing");
    LogCapture log;
    EXPECT_EQ(g_lua.signalCall(0, 1), 1);
    EXPECT_EQ(g_lua.stackSize(), 1);
    EXPECT_TRUE(g_lua.isNil());
    EXPECT_TRUE(contains(log.text(), "Protected lua call failed: LUA ERROR: function call didn't return the expected number of results"))
        << log.text();
}

TEST_F(LuaCallTest, SignalCallOverSlotsStopsAtTheFirstTrue)
{
    const struct { const char* slots; bool handled; const char* called; } cases[] = {
        { "{ function(a, b) calls = calls .. '1' .. a .. b end, function(a, b) calls = calls .. '2' .. a .. b return true end, "
          "function() calls = calls .. '3' end }",
          true, "1xy2xy" },
        { "{ function() calls = calls .. '1' return false end, function() calls = calls .. '2' end, "
          "function() calls = calls .. '3' return nil end }",
          false, "123" },
        { "{}", false, "" },
    };
    for (const auto& c : cases) {
        run(std::string("calls = '' slots = ") + c.slots);
        g_lua.getGlobal("slots");
        g_lua.pushString("x");
        g_lua.pushString("y");
        EXPECT_EQ(g_lua.signalCall(2, -1), 1) << c.slots;
        ASSERT_EQ(g_lua.stackSize(), 1) << c.slots;
        EXPECT_EQ(g_lua.popBoolean(), c.handled) << c.slots;
        EXPECT_EQ(runString("return calls"), c.called) << c.slots;
    }

    // No result asked for: nothing is left.
    run("slots = { function() return true end }");
    g_lua.getGlobal("slots");
    EXPECT_EQ(g_lua.signalCall(0, 0), 0);
    EXPECT_EQ(g_lua.stackSize(), 0);
}

TEST_F(LuaCallTest, SignalCallFailuresAreLoggedAndEndTheSignal)
{
    const struct { const char* hook; const char* logged; const char* called; } cases[] = {
        { "{ function() calls = calls .. '1' return 1, 2 end, function() calls = calls .. '2' end }",
          "Protected lua call failed: LUA ERROR: function call didn't return the expected number of results", "1" },
        { "{ function() calls = calls .. '1' error('slot broke') end, function() calls = calls .. '2' end }",
          "Protected lua call failed: LUA ERROR:\nhook:1: slot broke\nstack traceback:", "1" },
        { "{ 5 }", "Protected lua call failed: LUA ERROR: attempt to call a non function\nstack traceback:", "" },
        { "42", "Protected lua call failed: LUA ERROR: attempt to call a non function value\nstack traceback:", "" },
    };
    for (const auto& c : cases) {
        load(std::string("calls = '' hook = ") + c.hook, "=hook");
        g_lua.safeCall(0, 0);
        g_lua.pushString("kept below"); // values below the signal belong to its caller
        g_lua.getGlobal("hook");
        g_lua.pushInteger(1);
        LogCapture log;
        EXPECT_EQ(g_lua.signalCall(1, 2), 2) << c.hook;
        EXPECT_EQ(g_lua.stackSize(), 3) << c.hook;
        EXPECT_EQ(g_lua.toString(1), "kept below") << c.hook;
        EXPECT_TRUE(g_lua.isNil(-1) && g_lua.isNil(-2)) << c.hook;
        EXPECT_TRUE(contains(log.text(), c.logged)) << log.text();
        g_lua.clearStack();
        EXPECT_EQ(runString("return calls"), c.called) << c.hook;
    }
}

TEST_F(LuaCallTest, SignalCallOverNilDoesNothing)
{
    g_lua.pushString("below");
    g_lua.pushNil();
    g_lua.pushInteger(1);
    g_lua.pushInteger(2);
    EXPECT_EQ(g_lua.signalCall(2, -1), 0);
    EXPECT_EQ(g_lua.stackSize(), 1);

    g_lua.pushNil();
    EXPECT_EQ(g_lua.signalCall(0, 2), 2);
    EXPECT_EQ(g_lua.stackSize(), 3);
    EXPECT_TRUE(g_lua.isNil(2) && g_lua.isNil(3));
    EXPECT_EQ(g_lua.toString(1), "below");
}

TEST_F(LuaCallTest, EngineExceptionsReachTheScriptAsErrors)
{
    g_lua.bindGlobalFunction("engineFailure", [](LuaInterface*) -> int { throw stdext::exception("no such item"); });
    g_lua.bindGlobalFunction("standardFailure", [](LuaInterface*) -> int { throw std::out_of_range("index 7"); });
    g_lua.bindGlobalFunction("unknownFailure", [](LuaInterface*) -> int { throw 42; });
    g_lua.bindGlobalFunction("scriptFailure", [](LuaInterface* lua) -> int {
        LuaException("inner script error", 0); // emptying the stack is harmless here
        lua->raiseError("raised by the engine");
        return 0;
    });

    const struct { const char* function; const char* prefix; } cases[] = {
        { "engineFailure", "C++ call failed: no such item\nstack traceback:" },
        { "standardFailure", "C++ std::exception: index 7\nstack traceback:" },
        { "unknownFailure", "Unknown C++ exception\nstack traceback:" },
        { "scriptFailure", "raised by the engine" },
    };
    lua_State* main = g_lua.getCurrentState();
    for (const auto& c : cases) {
        for (const char* form : { "local ok, err = pcall(%s, 1, 2) return err",
                                  "return coroutine.wrap(function() local ok, err = pcall(%s) return err end)()",
                                  "local ok, err = coroutine.resume(coroutine.create(%s)) return err" }) {
            std::string code = form;
            code.replace(code.find("%s"), 2, c.function);
            const std::string error = runString(code);
            EXPECT_EQ(error.rfind(c.prefix, 0), 0u) << code << "\n" << error;
            EXPECT_EQ(count(error, "stack traceback:"), contains(c.prefix, "traceback") ? 1u : 0u) << error;
            EXPECT_EQ(g_lua.getCurrentState(), main);
            EXPECT_EQ(g_lua.getCallbackDepth(), 0);
            EXPECT_EQ(g_lua.stackSize(), 0);
        }
    }
}

TEST_F(LuaCallTest, NativeFunctionsWorkOnTheCallingCoroutine)
{
    lua_State* seen = nullptr;
    int depth = 0;
    g_lua.bindGlobalFunction("record", [&](LuaInterface* lua) {
        seen = lua->getCurrentState();
        depth = lua->getCallbackDepth();
        lua->pushInteger(lua->stackSize());
        return 1;
    });
    EXPECT_EQ(runString("co = coroutine.create(function(...) return record(...) end) "
                        "local ok, n = coroutine.resume(co, 'a', 'b', 'c') return tostring(n)"),
              "3");
    g_lua.getGlobal("co");
    EXPECT_EQ(seen, lua_tothread(g_lua.getCurrentState(), -1));
    EXPECT_NE(seen, g_lua.getCurrentState());
    EXPECT_EQ(depth, 1);
    g_lua.pop();
}

TEST_F(LuaCallTest, RaiseErrorOutsideScriptsThrows)
{
    EXPECT_THROW(g_lua.raiseError("engine side"), stdext::exception);
}

TEST_F(LuaCallTest, LiveFunctionsFallAfterCollection)
{
    const int before = g_lua.getLiveFunctions();
    for (int i = 0; i < 3; ++i)
        g_lua.pushCppFunction([](LuaInterface*) { return 0; });
    g_lua.bindGlobalFunction("kept", [](LuaInterface*) { return 0; });
    EXPECT_EQ(g_lua.getLiveFunctions(), before + 4);
    g_lua.pop(3);
    run("collectgarbage()");
    EXPECT_EQ(g_lua.getLiveFunctions(), before + 1);
}

namespace {

struct PanicOutcome
{
    std::string caught;
    int stackBefore{ -1 };
    int stackAfter{ -1 };
};

// Runs with nothing but its own frames above: no catch-all of the test
// framework, as on an engine thread.
void* callNilUnprotected(void* arg)
{
    auto* outcome = static_cast<PanicOutcome*>(arg);
    g_lua.pushString("below");
    outcome->stackBefore = g_lua.stackSize();
    try {
        g_lua.getGlobal("noSuchFunction");
        g_lua.call(0, 0);
    } catch (const stdext::exception& e) {
        outcome->caught = e.what();
    }
    outcome->stackAfter = g_lua.stackSize();
    return nullptr;
}

}

TEST_F(LuaCallTest, AnUnprotectedErrorOnAnEnginePathIsLoggedNotFatal)
{
    PanicOutcome outcome;
    LogCapture log;
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, nullptr, &callNilUnprotected, &outcome), 0);
    pthread_join(thread, nullptr);

    EXPECT_TRUE(contains(outcome.caught, "attempt to call a nil value")) << outcome.caught;
    EXPECT_TRUE(contains(log.text(), "LUA ERROR: attempt to call a nil value")) << log.text();
    EXPECT_GE(outcome.stackAfter, outcome.stackBefore);
    // The state goes on working.
    g_lua.clearStack();
    EXPECT_EQ(runString("return 'alive'"), "alive");
}

TEST_F(LuaCallTest, StringToIp)
{
    g_lua.bindGlobalFunction("stringtoip", &LuaInterface::stringToIp);
    // Network byte order: the first octet in the lowest byte.
    EXPECT_EQ(runString("return string.format('%08x', stringtoip('192.168.1.20'))"), "1401a8c0");
    EXPECT_EQ(runString("return string.format('%08x', stringtoip('10.0.0.1', 'ignored'))"), "0100000a");
    EXPECT_EQ(runString("return tostring(stringtoip('255.255.255.255'))"), "4294967295");
    for (const char* call : { "stringtoip('not an address')", "stringtoip()" }) {
        const std::string error = runString(std::string("local ok, err = pcall(function() return ") + call + " end) return err");
        EXPECT_EQ(error.rfind("C++ std::exception: ", 0), 0u) << call << ": " << error;
    }
}

TEST_F(LuaCallTest, ErrorsStillTravelWhenScriptsBreakTheDebugLibrary)
{
    g_lua.bindGlobalFunction("engineFailure", [](LuaInterface*) -> int { throw stdext::exception("no such item"); });
    lua_State* main = g_lua.getCurrentState();
    const std::string error = runString("debug.traceback = function() error('broken traceback', 0) end "
                                        "return select(2, coroutine.resume(coroutine.create(engineFailure)))");
    EXPECT_EQ(error, "broken traceback");
    EXPECT_EQ(g_lua.getCurrentState(), main);
    EXPECT_EQ(g_lua.getCallbackDepth(), 0);
    EXPECT_EQ(runString("debug = nil local ok, err = pcall(engineFailure) return err"), "C++ call failed: no such item");
    load("error('plain', 0)");
    LogCapture log;
    EXPECT_THROW(g_lua.safeCall(0, 0), LuaException);
    EXPECT_TRUE(contains(log.text(), "Lua exception: plain")) << log.text();
}

TEST_F(LuaCallTest, TracedLogLinesCarryTheRunningScript)
{
    g_lua.bindGlobalFunction("complain", [](LuaInterface*) {
        g_logger.traceError("inventory is full");
        return 0;
    });
    LogCapture log;
    run("local function pickUp() complain() end\npickUp()", "@/modules/game_inventory/inventory.lua");
    g_logger.traceError("engine only");
    const std::string& text = log.text();
    EXPECT_TRUE(contains(text, "inventory is full\nstack traceback:")) << text;
    EXPECT_TRUE(contains(text, "/modules/game_inventory/inventory.lua:1: in function 'pickUp'")) << text;
    EXPECT_EQ(count(text, "stack traceback:"), 1u) << text;
    EXPECT_TRUE(g_lua.runningScriptTraceback().empty());
}
