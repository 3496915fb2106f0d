#include "app/stdext/format.h"
#include "luatest.h"
#include "resources/vfs_session.h"

#include "script/luainterface.h"

#include <lua.hpp>

#include <string>

namespace {

// A script state over a temporary work directory mounted as the virtual
// file system.
class LuaScriptsTest : public VfsSession
{
protected:
    void SetUp() override
    {
        VfsSession::SetUp();
        g_lua.init();
    }
    void TearDown() override
    {
        g_lua.terminate();
        VfsSession::TearDown();
    }

    void writeScript(const std::string& name, const std::string& code) { writeDisk(workDir() / name, code); }

    static std::string global(const char* name)
    {
        g_lua.getGlobal(name);
        return g_lua.popString();
    }

    static std::string eval(std::string_view expression)
    {
        g_lua.evaluateExpression(expression);
        return g_lua.popString();
    }
};

TEST_F(LuaScriptsTest, InitScriptLoadsFilesRelativeToTheRunningScript)
{
    writeScript("init.lua", R"(
        loaded = {}
        function mark(name) loaded[name] = (loaded[name] or 0) + 1 end
        dofile('lib/helper')
        values = table.concat({ dofile('lib/returns.lua') }, ',')
        withArgument = table.concat({ dofile('below', 'lib/returns') }, ',')
        local chunk = loadfile('lib/returns')
        fromLoadfile = select(2, chunk())
        dofiles('tree', true, 'keep')
        dofiles('flat')
        local ok, err = pcall(require, 'nomodule')
        requireError = err
        module = require('lib.mod').name
        local ok2, err2 = pcall(dofile, 'lib/broken')
        brokenError = err2
        local ok3, err3 = pcall(dofile, 'missing')
        missingError = err3
        local ok4, err4 = pcall(dofiles, 'bad')
        dofilesError = err4
        local names = {}
        for name, count in pairs(loaded) do names[#names + 1] = name .. '=' .. count end
        table.sort(names)
        marks = table.concat(names, ' ')
    )");
    writeScript("lib/helper.lua", "mark('helper') dofile('inner')");
    writeScript("lib/inner.lua", "mark('lib/inner')");
    writeScript("lib/returns.lua", "return 1, 'two'");
    writeScript("lib/broken.lua", "error('boom')");
    writeScript("lib.mod.lua", "return { name = 'dotted' }");
    writeScript("tree/keep_a.lua", "mark('tree/keep_a')");
    writeScript("tree/skip.lua", "mark('tree/skip')");
    writeScript("tree/keep.txt", "this is no script");
    writeScript("tree/sub/keep_b.lua", "mark('tree/sub/keep_b')");
    writeScript("tree/sub/deeper/keep_c.lua", "mark('tree/sub/deeper/keep_c')");
    writeScript("flat/one.lua", "mark('flat/one')");
    writeScript("flat/two.lua", "mark('flat/two')");
    writeScript("flat/sub/never.lua", "mark('flat/sub/never')");
    writeScript("bad/syntax.lua", "this is not lua");

    LogCapture log;
    ASSERT_TRUE(g_lua.safeRunScript("init.lua")) << log.text();

    EXPECT_EQ(global("marks"), "flat/one=1 flat/two=1 helper=1 lib/inner=1 tree/keep_a=1 tree/sub/deeper/keep_c=1 "
                               "tree/sub/keep_b=1");
    EXPECT_EQ(global("values"), "1,two");
    EXPECT_EQ(global("withArgument"), "below,1,two");
    EXPECT_EQ(global("fromLoadfile"), "two");
    EXPECT_EQ(global("module"), "dotted");

    const std::string requireError = global("requireError");
    EXPECT_TRUE(contains(requireError, "module 'nomodule' not found")) << requireError;
    EXPECT_TRUE(contains(requireError, "\n\tunable to open file '/nomodule.lua'")) << requireError;

    // A script error inside the file reaches the caller unchanged.
    EXPECT_EQ(global("brokenError"), "/lib/broken.lua:1: boom");
    EXPECT_TRUE(contains(global("missingError"), "unable to open file '/missing.lua'")) << global("missingError");
    const std::string dofilesError = global("dofilesError");
    EXPECT_TRUE(contains(dofilesError, "LUA ERROR: ")) << dofilesError;
    EXPECT_TRUE(contains(dofilesError, "/bad/syntax.lua")) << dofilesError;
}

TEST_F(LuaScriptsTest, ChunksAreNamedByTheirPath)
{
    writeScript("mods/deep/where.lua", "where = debug.getinfo(1, 'S').source");
    g_lua.runScript("/mods/deep/where");
    EXPECT_EQ(global("where"), "@/mods/deep/where.lua");

    g_lua.loadScript("/mods/deep/where.lua");
    EXPECT_EQ(g_lua.getFunctionSourcePath(), "/mods/deep");
    EXPECT_EQ(g_lua.stackSize(), 0);
}

TEST_F(LuaScriptsTest, SafeRunScriptReportsFailuresAndGoesOn)
{
    writeScript("syntax.lua", "local = 1");
    writeScript("runtime.lua", "local function inner() error('runtime failure') end inner()");
    writeScript("fine.lua", "fine = 'yes'");

    const struct
    {
        const char* name;
        const char* part;
    } cases[] = {
        { "absent", "unable to open file '/absent.lua'" },
        { "syntax.lua", "/syntax.lua:1:" },
        { "runtime", "runtime failure" },
    };
    for (const auto& c : cases) {
        LogCapture log;
        EXPECT_FALSE(g_lua.safeRunScript(c.name)) << c.name;
        const std::string& text = log.text();
        EXPECT_TRUE(contains(text, stdext::format("Failed to load script '{}': ", c.name))) << text;
        EXPECT_TRUE(contains(text, c.part)) << text;
        if (c.name != std::string_view("absent")) {
            EXPECT_TRUE(contains(text, "stack traceback:")) << text;
        }
    }
    EXPECT_TRUE(g_lua.safeRunScript("fine"));
    EXPECT_EQ(global("fine"), "yes");
    EXPECT_EQ(g_lua.stackSize(), 0);
}

TEST_F(LuaScriptsTest, SandboxedChunksKeepTheirGlobals)
{
    g_lua.runBuffer("shared = 'real'", "=setup");
    const int sandbox = g_lua.newSandboxEnv();

    g_lua.setGlobalEnvironment(sandbox);
    g_lua.runBuffer("leaked = 'inside' seen = shared shared = 'shadow'", "=sandboxed");
    g_lua.setGlobalEnvironment(g_lua.getGlobalsRef());

    EXPECT_EQ(global("shared"), "real");
    g_lua.getGlobal("leaked");
    EXPECT_TRUE(g_lua.isNil());
    g_lua.pop();

    g_lua.getRef(sandbox);
    g_lua.getField("leaked");
    EXPECT_EQ(g_lua.popString(), "inside");
    g_lua.getField("seen");
    EXPECT_EQ(g_lua.popString(), "real");

    // Emptying the sandbox leaves the fall-through to the globals.
    g_lua.clearTable(-1);
    g_lua.getField("shared");
    EXPECT_EQ(g_lua.popString(), "real");
    g_lua.pushNil();
    EXPECT_FALSE(g_lua.next(-2));
    g_lua.pop();
    g_lua.unref(sandbox);
}

TEST_F(LuaScriptsTest, ClearTableEmptiesArraysAndHashes)
{
    ASSERT_EQ(g_lua.runBuffer("t = {1, 2, 3, a = 1, b = 2, [true] = 3}", "=t"), 0);
    g_lua.pushInteger(99); // something below the table
    g_lua.getGlobal("t");
    g_lua.clearTable(-1);
    EXPECT_EQ(g_lua.stackSize(), 2);
    g_lua.pop(2);
    g_lua.evaluateExpression("next(t) == nil");
    EXPECT_TRUE(g_lua.popBoolean());
}

TEST_F(LuaScriptsTest, HandlerCodeAndExpressions)
{
    g_lua.loadFunction("return self * 2");
    g_lua.pushInteger(21);
    g_lua.call(1, 1);
    EXPECT_EQ(g_lua.popInteger(), 42);

    g_lua.loadFunction("function(a, b) return a .. b end");
    g_lua.pushString("x");
    g_lua.pushString("y");
    g_lua.call(2, 1);
    EXPECT_EQ(g_lua.popString(), "xy");

    g_lua.loadFunction("");
    EXPECT_TRUE(g_lua.isNil());
    g_lua.pop();

    EXPECT_EQ(eval("1 + 2"), "3");
    g_lua.evaluateExpression("");
    EXPECT_TRUE(g_lua.isNil());
    g_lua.pop();

    // The temporaries are gone again.
    g_lua.evaluateExpression("__func == nil and __exp == nil");
    EXPECT_TRUE(g_lua.popBoolean());

    LogCapture log;
    EXPECT_THROW(g_lua.loadFunction("this is )", "=style"), LuaException);
    EXPECT_THROW(g_lua.evaluateExpression("1 +", "=style"), LuaException);
    EXPECT_EQ(g_lua.stackSize(), 0);
}

TEST_F(LuaScriptsTest, FileFunctionsPutTheCallingStateBack)
{
    writeScript("co.lua", "return coroutine.running() ~= nil");
    lua_State* main = g_lua.getCurrentState();
    g_lua.evaluateExpression("coroutine.wrap(function() return dofile('/co') end)()");
    EXPECT_TRUE(g_lua.popBoolean());
    g_lua.evaluateExpression("select(2, coroutine.resume(coroutine.create(function() return pcall(dofile, 'none') end)))");
    EXPECT_FALSE(g_lua.popBoolean());
    EXPECT_EQ(g_lua.getCurrentState(), main);
}

TEST_F(LuaScriptsTest, RelativeResourceNamesFollowTheRunningScript)
{
    writeScript("mods/client/data.txt", "client data");
    writeScript("mods/client/reader.lua", "return 1");
    std::string resolved;
    g_lua.bindGlobalFunction("resolve", [&](LuaInterface* lua) {
        resolved = g_resources.resolvePath(lua->popString());
        return 0;
    });
    writeScript("mods/client/caller.lua", "resolve('data.txt')");
    g_lua.runScript("/mods/client/caller");
    EXPECT_EQ(resolved, "/mods/client/data.txt");
    EXPECT_EQ(g_resources.resolvePath("top.txt"), "/top.txt");
}

}
