#include "resources/vfs_session.h"
#include "script/dialect/translate.h"
#include "script/luainterface.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>
#include <utility>
#include <vector>

namespace {

// The constructs whose translation calls a helper, each one line long.
const char* const HelperConstructs[] = {
    "local v = g & 3",
    "local v = ~g",
    "local v = g | 1 | 2 | g",
    "local v = g << 1 << 2",
    "local v = nil ?? g",
    "local v = g ? 1 : 2",
    "local t = {} local v = t?.x",
    "local v = gt?.x?.y",
    "local v = gt:m?.(1)",
    "local v = gt?.f(...)",
    "local v = 1 v |= g",
};

// A chunk that uses the construct on its first line and then tells what
// the host says of its own frame.
std::string probe(const char* construct)
{
    return std::string(construct) + "\n"
           "local i = debug.getinfo(1, 'S')\n"
           "return i.what .. ' ' .. i.linedefined .. ' ' .. select('#', ...)";
}

// The same first line, then an error at line 3.
std::string failing(const char* construct)
{
    return std::string(construct) + "\n\nerror('boom')";
}

class DialectMainChunk : public VfsSession
{
protected:
    void SetUp() override
    {
        VfsSession::SetUp();
        g_lua.init();
        lua_State* L = g_lua.getCurrentState();
        luaL_dostring(L, "g = 6 gt = { x = { y = 1 }, m = function(self, a) return a end, f = function(...) return ... end }");
    }
    void TearDown() override
    {
        g_lua.terminate();
        VfsSession::TearDown();
    }

    static std::string run(const std::string& code)
    {
        g_lua.loadBuffer(code, "=driver");
        g_lua.safeCall(0, 1);
        return g_lua.popString();
    }
};

TEST_F(DialectMainChunk, EveryLoadPathKeepsTheMainChunk)
{
    for (const char* construct : HelperConstructs) {
        ASSERT_NE(dialect::translate(probe(construct), "=p").helpers, 0u) << construct;
        writeDisk(workDir() / "probe.lua", probe(construct));
        writeDisk(workDir() / "failing.lua", failing(construct));
        g_lua.pushString(probe(construct));
        g_lua.setGlobal("source");
        g_lua.pushString(failing(construct));
        g_lua.setGlobal("failing");
        // Each path: the probe's answer, and where the failing chunk's traceback puts line 3.
        const std::pair<std::string, std::string> rows[] = {
            { "return loadstring(source, '=s')(1, 2)", "main 0 2" },
            { "local done return load(function() if done then return nil end done = true return source end)(1)",
              "main 0 1" },
            { "return dofile('probe')", "main 0 0" },
            { "return loadfile('probe')(1, 2, 3)", "main 0 3" },
            { "package.loaded.probe = nil return require('probe')", "main 0 1" },
            { "return select(2, xpcall(loadstring(failing, '=s'), debug.traceback))", "s:3: in main chunk" },
            { "local done return select(2, xpcall(load(function() if done then return nil end done = true "
              "return failing end, '=r'), debug.traceback))",
              "r:3: in main chunk" },
            { "return select(2, xpcall(dofile, debug.traceback, 'failing'))", "failing.lua:3: in main chunk" },
            { "return select(2, xpcall(loadfile('failing'), debug.traceback))", "failing.lua:3: in main chunk" },
            { "package.loaded.failing = nil return select(2, xpcall(require, debug.traceback, 'failing'))",
              "failing.lua:3: in main chunk" },
        };
        for (const auto& [code, expected] : rows) {
            const std::string answer = run(code);
            EXPECT_NE(answer.find(expected), std::string::npos) << construct << "\n" << code << "\n" << answer;
        }
        // The engine's own load of a module file.
        g_lua.loadScript("/probe.lua");
        g_lua.safeCall(0, 1);
        EXPECT_EQ(g_lua.popString(), "main 0 0") << construct;
        g_lua.loadScript("/failing.lua");
        lua_State* L = g_lua.getCurrentState();
        lua_getglobal(L, "debug");
        lua_getfield(L, -1, "traceback");
        lua_remove(L, -2);
        lua_insert(L, -2);
        ASSERT_NE(lua_pcall(L, 0, 0, -2), 0);
        const std::string traceback = lua_tostring(L, -1);
        lua_settop(L, 0);
        EXPECT_NE(traceback.find("failing.lua:3: in main chunk"), std::string::npos) << construct << "\n" << traceback;
    }
}

// An environment of the chunk's own does not cut it off from the helpers.
TEST_F(DialectMainChunk, HelpersDoNotComeFromTheEnvironment)
{
    EXPECT_EQ(run("local f = load('return (k & 3) .. (k ?? 0) .. (t?.x ?? 0)', '=e', 't', { k = 7, t = { x = 1 } }) "
                  "return f()"),
              "371");
    EXPECT_EQ(run("local f = loadstring('return k | 8') setfenv(f, { k = 1 }) return f()"), "9");
}

// What runs between the parts of an evaluation, itself using the same
// forms, cannot change its value.
TEST_F(DialectMainChunk, NoValueIsSharedBetweenEvaluations)
{
    EXPECT_EQ(run("local a\n"
                  "local t, e = { x = 'nav' }, nil\n"
                  "debug.sethook(function() local z = nil ?? 1 local y = true ? 2 : 3 local w = e?.x ?? t?.x end, '', 1)\n"
                  "local r1 = a ?? 'right'\n"
                  "local r2 = true ? 'mid' : 'last'\n"
                  "local r3 = t?.x\n"
                  "local r4 = gt?.x?.y\n"
                  "local r5 = gt:m?.('meth')\n"
                  "debug.sethook()\n"
                  "return r1 .. ' ' .. r2 .. ' ' .. r3 .. ' ' .. r4 .. ' ' .. r5"),
              "right mid nav 1 meth");
    // A metamethod and a coroutine that use the forms in the middle of one.
    EXPECT_EQ(run("local m = setmetatable({}, { __index = function(_, k) return nil ?? k end })\n"
                  "local a = nil ?? m.inner\n"
                  "local co = coroutine.wrap(function() local v = nil ?? coroutine.yield() return v end)\n"
                  "co()\n"
                  "local between = nil ?? 'other'\n"
                  "return a .. ' ' .. co('late') .. ' ' .. between"),
              "inner late other");
}

std::string chain(const std::string& first, const std::string& link, int terms)
{
    std::string text = first;
    for (int i = 1; i < terms; ++i)
        text += link;
    return text;
}

TEST_F(DialectMainChunk, LongChainsLoadLikeTheirPlainForm)
{
    constexpr int Terms = 10000;
    lua_State* L = g_lua.getCurrentState();
    // The host itself takes the same chain written with "+".
    const std::string plus = "local x = 1 return " + chain("x", " + x", Terms);
    ASSERT_EQ(luaL_loadbuffer(L, plus.data(), plus.size(), "=plus"), 0) << lua_tostring(L, -1);
    lua_settop(L, 0);
    const std::pair<std::string, std::string> rows[] = {
        { "local n, x = nil, 7 return " + chain("n", " ?? n", Terms) + " ?? x", "7" },
        { "local t = {} t.a = t return tostring(" + chain("t", "?.a", Terms) + " == t)", "true" },
        { "gt.a = gt return tostring(" + chain("gt", "?.a", Terms) + " == gt)", "true" },
        { "local t = {} t.a = t return " + chain("t", "?.a", Terms) + "?.b ?? 'end'", "end" },
        { "local x = 5 return " + chain("x", " | 2", Terms), "7" },
        { "local x = 12345 return " + chain("x", " & -1", Terms), "12345" },
        { "local x = 12 return " + chain("x", " ~ 1", Terms), "13" },
        { "local x = 3 return " + chain("x", " << 0", Terms) + " << 1", "6" },
        { "local x = -64 return " + chain("x", " ~>> 0", Terms) + " ~>> 3", "-8" },
        { "local x = 5 return " + std::string(190, '~') + "x", "5" },
        { "local x = 5 return " + std::string(189, '~') + "x", "-6" },
    };
    for (const auto& [code, expected] : rows)
        EXPECT_EQ(run(code), expected) << code.substr(0, 60);
}

// Past the host's own limits the message is the host's, at its line.
TEST_F(DialectMainChunk, NestingPastTheLimitsFailsAsTheHostDoes)
{
    lua_State* L = g_lua.getCurrentState();
    auto hostMessage = [L](const std::string& code) {
        std::string message;
        if (luaL_loadbuffer(L, code.data(), code.size(), "=n") != 0)
            message = lua_tostring(L, -1);
        lua_settop(L, 0);
        return message;
    };
    const std::pair<std::string, std::string> rows[] = {
        { "local x\n\nreturn " + chain("~", " ~", 250) + "x", "local x\n\nreturn " + chain("-", " -", 250) + "x" },
        { "local x\nreturn " + chain("(", "(", 250) + "x ?? 1" + std::string(250, ')'),
          "local x\nreturn " + chain("(", "(", 250) + "x or 1" + std::string(250, ')') },
    };
    for (const auto& [dialectCode, plainCode] : rows) {
        const std::string expected = hostMessage(plainCode);
        ASSERT_FALSE(expected.empty());
        const dialect::Translation t = dialect::translate(dialectCode, "=n");
        EXPECT_EQ(t.status == dialect::Translation::Status::Failed ? t.error : hostMessage(t.code), expected);
    }
}

TEST_F(DialectMainChunk, ShiftChainsShiftStepByStep)
{
    const std::pair<const char*, const char*> rows[] = {
        { "local a = 1 return a << 16 << 16", "0" },
        { "local a = 1 return a << 33 << 1", "4" },
        { "local a = -1 return a >> 20 >> 20", "0" },
        { "local a = -1 return a >> 0 >> 4", "268435455" },
        { "local a = -8 return a ~>> 20 ~>> 20", "-1" },
        { "local a = 1 return a << 31 << 1", "0" },
        { "local a = 1 return a << 2 >> 1 << 3", "16" },
        { "local a = 1LL return tostring(a << 40 << 20)", "1152921504606846976LL" },
        { "local a = 1LL return tostring(a << 40 << 30)", "0LL" },
        { "local a, s = 1, {} return select(2, pcall(function() return a << 1 << s end))",
          "attempt to perform arithmetic on upvalue 's' (a table value)" },
        { "local a, b, c, d = 1, 2, 4, {} return select(2, pcall(function() return a | b | c | d end))",
          "attempt to perform arithmetic on upvalue 'd' (a table value)" },
        { "local a, b, c, d = 1, 2, 4, 8 return a | b | c | d | 16", "31" },
    };
    for (const auto& [code, expected] : rows) {
        const std::string answer = run(code);
        EXPECT_NE(answer.find(expected), std::string::npos) << code << ": " << answer;
    }
}

}

namespace {

class DialectSafeChains : public ::testing::Test
{
protected:
    void SetUp() override { g_lua.init(); }
    void TearDown() override { g_lua.terminate(); }

    static std::string failure(const std::string& code, bool dialectText)
    {
        lua_State* L = g_lua.getCurrentState();
        if (dialectText)
            g_lua.loadBuffer(code, "=c");
        else if (luaL_loadbuffer(L, code.data(), code.size(), "=c") != 0)
            return "load failed";
        std::string message = lua_pcall(L, 0, 0, 0) == 0 ? "no error" : lua_tostring(L, -1);
        lua_settop(L, 0);
        return message;
    }
};

// A guarded step fails as the same access written without "?." fails.
TEST_F(DialectSafeChains, FailuresNameWhatTheHostNames)
{
    const std::pair<const char*, const char*> rows[] = {
        { "local t = false\nreturn t?.x", "local t = false\nreturn t.x" },
        { "local t = { a = false }\nreturn t?.a.b", "local t = { a = false }\nreturn t.a.b" },
        { "local t = { a = false }\nreturn t?.a?.b", "local t = { a = false }\nreturn t.a.b" },
        { "local o = false\nreturn o:m?.()", "local o = false\nreturn o:m()" },
        { "g = false\nreturn g?.x", "g = false\nreturn g.x" },
        { "local t = { a = { b = 1 } }\nreturn t?.a?.b?.c.d", "local t = { a = { b = 1 } }\nreturn t.a.b.c.d" },
    };
    for (const auto& [dialectCode, plainCode] : rows)
        EXPECT_EQ(failure(dialectCode, true), failure(plainCode, false)) << dialectCode;
}

// Chains the short form does not take (a call's result checked, more than
// four checks, a chain over lines, varargs) run in an applied function.
TEST_F(DialectSafeChains, EveryFormGivesTheChainsValue)
{
    const char* const code =
        "local t = { f = function(...) return { x = select('#', ...) } end, a = { a = { a = { a = { a = 5 } } } } }\n"
        "local z\n"
        "local function v(...) return t?.f(...)?.x, z?.f(...)?.x end\n"
        "local r = { v(1, 2, 3) }\n"
        "r[3] = t?.a?.a?.a?.a?.a\n"
        "r[4] = t?.a?.a?.a?.a?.b ?? 'none'\n"
        "r[5] = t\n"
        "  ?.a\n"
        "  ?.a.a.a.a\n"
        "local k = 'a'\n"
        "r[6] = t?.[k]?.[k].a.a.a\n"
        "local p, q = t?.f(1, 2)?.x, z?.a?.b\n"
        "r[7] = p r[8] = q\n"
        "local out = {} for i = 1, 8 do out[i] = tostring(r[i]) end\n"
        "return table.concat(out, ' ')";
    g_lua.loadBuffer(code, "=v");
    g_lua.safeCall(0, 1);
    EXPECT_EQ(g_lua.popString(), "3 nil 5 none 5 5 2 nil");
}

}
