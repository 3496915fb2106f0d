#include "resources/vfs_session.h"
#include "script/luaexception.h"
#include "script/luainterface.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

namespace {

// Every way a chunk reaches the script host reads it as dialect text; the
// dialect-only literal 1_000 stands for that.
class DialectLoadPaths : public VfsSession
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

    // Runs script code in the state and gives its one result as text.
    static std::string run(const std::string& code)
    {
        g_lua.loadBuffer(code, "=paths");
        g_lua.safeCall(0, 1);
        return g_lua.popString();
    }
};

TEST_F(DialectLoadPaths, EngineLoadsReadTheDialect)
{
    writeDisk(workDir() / "num.lua", "return 1_000");
    writeDisk(workDir() / "tree" / "one.lua", "fromFiles = 1_000");

    g_lua.loadScript("/num.lua");
    g_lua.safeCall(0, 1);
    EXPECT_EQ(g_lua.popInteger(), 1000);

    EXPECT_EQ(g_lua.runBuffer("viaRun = 1_000", "=run"), 0);
    g_lua.getGlobal("viaRun");
    EXPECT_EQ(g_lua.popInteger(), 1000);

    g_lua.loadFunction("return 1_000 + self");
    g_lua.pushInteger(1);
    g_lua.safeCall(1, 1);
    EXPECT_EQ(g_lua.popInteger(), 1001);

    g_lua.evaluateExpression("1_000 | 1");
    EXPECT_EQ(g_lua.popInteger(), 1001);

    g_lua.loadFiles("/tree", false, "");
    g_lua.getGlobal("fromFiles");
    EXPECT_EQ(g_lua.popInteger(), 1000);
}

TEST_F(DialectLoadPaths, ScriptLoadersReadTheDialect)
{
    writeDisk(workDir() / "num.lua", "return 1_000");
    writeDisk(workDir() / "mod.lua", "return { n = 1_000 }");
    writeDisk(workDir() / "searched" / "pathmod.lua", "return { n = 1_000 }");
    const std::string searched = (workDir() / "searched" / "?.lua").string();
    const std::pair<std::string, std::string> rows[] = {
        { "return loadstring('return 1_000')()", "1000" },
        { "return load('return 1_000')()", "1000" },
        { "return load('return 1_000', '=n', 't')()", "1000" },
        { "local parts = { 'return 1', '_000' } local i = 0 "
          "return load(function() i = i + 1 return parts[i] end)()",
          "1000" },
        { "return load('return k & 1_001', '=env', 't', { k = 1_000 })()", "1000" },
        { "local f = load('return k | 0') setfenv(f, { k = 7 }) return f()", "7" },
        { "return loadfile('num')()", "1000" },
        { "return dofile('num')", "1000" },
        { "return require('mod').n", "1000" },
        { "package.path = '" + searched + "' return require('pathmod').n", "1000" },
    };
    for (const auto& [code, expected] : rows)
        EXPECT_EQ(run(code), expected) << code;
}

TEST_F(DialectLoadPaths, FailuresNameTheOriginalChunk)
{
    writeDisk(workDir() / "bad.lua", "x = 1_000 &\n\n");
    const std::pair<std::string, std::string> rows[] = {
        { "return select(2, loadstring('x = 1_000 +', '=given'))", "given:1: unexpected symbol near '<eof>'" },
        { "return select(2, load('x = 1_0 ~> 2'))", "[string \"x = 1_0 ~> 2\"]:1: unexpected symbol near '~'" },
        { "return select(2, load(function() return nil end, '@reader.lua'))", "" },
        { "return select(2, load(function() return {} end))", "paths:1: reader function must return a string" },
        { "return select(2, load('return 1', '=m', 'b'))", "attempt to load chunk with wrong mode" },
        { "return select(2, pcall(dofile, 'bad'))", "/bad.lua:3: unexpected symbol near '<eof>'" },
        { "return select(2, pcall(loadfile, 'bad'))", "/bad.lua:3: unexpected symbol near '<eof>'" },
    };
    for (const auto& [code, expected] : rows) {
        const std::string message = run(code);
        if (expected.empty())
            continue;
        EXPECT_NE(message.find(expected), std::string::npos) << code << ": " << message;
    }
    EXPECT_THROW(g_lua.loadBuffer("x = 1_000 &", "@/engine.lua"), LuaException);
    try {
        g_lua.loadBuffer("\n\nx = 1_000 &", "@/engine.lua");
    } catch (const LuaException& e) {
        EXPECT_NE(std::string(e.what()).find("/engine.lua:3: unexpected symbol near '<eof>'"), std::string::npos) << e.what();
    }
}

// The host does not check precompiled code: what a script hands over must
// be text. The engine's own loads of the verified archive may be dumps.
TEST_F(DialectLoadPaths, ScriptLoadersRefuseDumps)
{
    lua_State* L = g_lua.getCurrentState();
    ASSERT_EQ(luaL_loadstring(L, "return 42"), 0);
    lua_getglobal(L, "string");
    lua_getfield(L, -1, "dump");
    lua_pushvalue(L, -3);
    lua_call(L, 1, 1);
    size_t size = 0;
    const char* data = lua_tolstring(L, -1, &size);
    const std::string dump(data, size);
    lua_setglobal(L, "dumped");
    lua_settop(L, 0);
    writeDisk(workDir() / "dumped.lua", dump);

    const char* const refused[] = {
        "return select(2, load(dumped))",
        "return select(2, load(dumped, 'd', 'b'))",
        "return select(2, loadstring(dumped))",
        "return select(2, load(function() local d = dumped dumped = nil return d end))",
        "return select(2, pcall(dofile, 'dumped'))",
        "return select(2, pcall(loadfile, 'dumped'))",
    };
    for (const char* code : refused)
        EXPECT_NE(run(code).find("attempt to load chunk with wrong mode"), std::string::npos) << code;

    g_lua.loadBuffer(dump, "=archive");
    g_lua.safeCall(0, 1);
    EXPECT_EQ(g_lua.popInteger(), 42);
}

}
