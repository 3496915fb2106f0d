#include "hostlua.h"
#include "script/dialect/survey.h"
#include "script/dialect/translate.h"
#include "script/dialectloader.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

using dialect::Checks;
using dialect::Survey;
using dialect::Translation;

namespace {

// A script state with the dialect's loader.
class DialectLoads : public ::testing::Test
{
protected:
    void SetUp() override
    {
        L = luaL_newstate();
        luaL_openlibs(L);
        dialectloader::install(L);
    }
    void TearDown() override { lua_close(L); }

    // The loader's message for the chunk, empty when it loads.
    std::string loadError(const char* code)
    {
        std::string message;
        if (dialectloader::load(L, code, "=t", nullptr, dialectloader::Origin::Engine) != 0)
            message = lua_tostring(L, -1);
        lua_settop(L, 0);
        return message;
    }

    lua_State* L = nullptr;
};

// Every dialect form is found, wherever it stands; a text only the host
// would refuse may pass as plain (the loader translates it again).
TEST(DialectSurvey, EveryDialectFormIsFound)
{
    const char* const rows[] = {
        "x = a & b", "x = a | b", "x = a ~ b", "x = ~a", "x = a ~>> 1", "x = a << 1", "x = a >> 1", "x = a&&b",
        "x = a || b", "x = !a", "x = a != b", "x = a ?? b", "x = c ? a : b", "x = t?.a", "x = t?.[1]", "t?.f()",
        "f(x -> x)", "f = |a| -> a", "f = || -> 1", "n += 1", "n -= 1", "n *= 2", "n /= 2", "n %= 2", "n &= 1",
        "n |= 1", "n <<= 1", "n >>= 1", "n ~>>= 1", "s ..= 'a'", "x = 1_000", "x = 0x_FF", "x = 0_x10", "x = 3._5",
        "x = 1e_-5", "x = .5_0", "x = 1__0", "x = 1_", "const k = 1", "const function f() end",
        "while x do continue end", "x = 1\n-- a\ny = a & b", "x = [[\n]] .. (a | b)", "x = 'it''s' .. ~a",
        "local function f() return function() return a & 1 end end", "\xEF\xBB\xBFx = a & b", "#!shebang\nx = !a",
        "x = \"\\\"\" .. (a & b)",
    };
    for (const char* code : rows)
        EXPECT_FALSE(Survey(code).plain()) << code;
}

TEST(DialectSurvey, PlainTextAndWhatStringsAndCommentsHoldArePlain)
{
    const char* const rows[] = {
        "x = 'a & b' .. \"c | d\"", "x = 1 -- a ?? b", "--[[ x += 1\n]] y = 2", "--[==[ ]] ! ]==] x = [=[ ? ]=]",
        "x = a ~= b", "x = a <= b and b >= c", "x = a .. b", "local t = { ... }", "x = 0x1p-4 + 1e+5 + 0xA.8p1",
        "x = a_b + t._x + _1", "x = \"\\\\\" .. '\\''", "x = \"a\\z\n   b\"", "x = -b - -c", "a = 1 --> not an arrow",
        "x = \"a\\\nb\"", "goto done ::done::", "x = 1LL + 2ULL + 3i", "x = a[b[c]]", "local constant, continues = 1, 2",
    };
    for (const char* code : rows)
        EXPECT_TRUE(Survey(code).plain()) << code;
    // What the survey cannot read through goes to the translation.
    EXPECT_FALSE(Survey("\x1bLJ\x02").plain());
    EXPECT_FALSE(Survey("x = 'unfinished").plain());
    EXPECT_FALSE(Survey("x = [[ unfinished").plain());
}

// The two forms only the grammar tells from plain text are refused by the
// host, and the loader then translates them.
TEST_F(DialectLoads, FormsOnlyTheGrammarTellsLoadThroughTheTranslation)
{
    const std::pair<const char*, lua_Integer> rows[] = {
        { "local n = 3 n ~= 1 return n", 2 },
        { ";; local x = 1;; return x", 1 },
        { "local t = { n = 6 } t.n ~= 2 return t.n", 4 },
    };
    HostLua host;
    for (const auto& [code, value] : rows) {
        EXPECT_TRUE(Survey(code).plain()) << code;
        EXPECT_FALSE(host.loadError(code, "=g").empty()) << code;
        ASSERT_EQ(dialectloader::load(L, code, "=g", nullptr, dialectloader::Origin::Engine), 0) << lua_tostring(L, -1);
        ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0) << lua_tostring(L, -1);
        EXPECT_EQ(lua_tointeger(L, -1), value) << code;
        lua_settop(L, 0);
    }
}

// Bodies without dialect forms are copied unread: the translation is the
// one that reads them, errors after them keep their lines, and a body
// whose constants could be touched is read.
TEST(DialectSurvey, UnreadBodiesTranslateAsReadOnes)
{
    const char* const rows[] = {
        "local function f(a)\n  return a + 1\nend\nreturn f(1) & 3",
        "function t.m:n(a, ...)\n  local s = [[\n\n]] .. 'x\\z\n\n  y' --[==[\n]==]\n  return ...\nend\nx = t ?? 1",
        "local f = function()\n  if a then do end elseif b then repeat until c end\n  for i = 1, 2 do end\nend ?? 2",
        "local f = function() return function() return 1 end end\nlocal g = function() return a | b end",
        "local function outer()\n  local function inner()\n    return 1\n  end\n  return inner() ~ 1\nend",
        "x = { f = function(a) return a end, g = |b| -> b & 1 }",
        "local f = function() end\r\n\r\nlocal g = function()\n\r end\n\nreturn f ?? g",
        "local function f()\n  return 1\nend\nx = 1 &\n",
        "local function f()\n  return 1\nend\n\nlocal y = 1 x = y ? 1",
        "const k = 1\nlocal function f()\n  k = 2\nend",
        "const k = 1\nlocal function f(k)\nend",
        // Bodies of a long plain opening, nested, with every kind of line end,
        // then an error whose line counts theirs.
        ("local function f()\r\n  return [[\n\r]]\r\nend\n\rdo\n  local g = function() do end end\r\rend\n"
         "local function h(a)\n  if a then return function() end end\nend\nx = 1 &"),
        "do\n  local function f() end\nend\n\nlocal t = { f = function() end }\nx = t ?? 1\nlocal function g()\n  return 2\nend\ny = = 1",
    };
    for (const char* code : rows) {
        const Translation all = dialect::translate(code, "=t");
        const Translation quick = dialect::translate(code, "=t", Checks::DialectOnly);
        EXPECT_EQ(quick.status, all.status) << code;
        EXPECT_EQ(quick.code, all.code) << code;
        EXPECT_EQ(quick.error, all.error) << code;
    }
}

// An error in an unread body is the host's when it compiles the
// translation; the loader then reports what the full translation says.
TEST_F(DialectLoads, ErrorsInUnreadBodiesAreReportedInOrder)
{
    const char* const rows[] = {
        "local function f()\n  return 1 +\nend\nx = a & b",
        "local function f()\n  x = = 1\nend\nx = a & b y = = 2",
        "local function f()\n  goto nowhere\nend\nx = a & b",
        "local function f()\n  x = 1;;\nend\nreturn a ?? 1 ~ ",
    };
    HostLua host;
    for (const char* code : rows) {
        const Translation all = dialect::translate(code, "=t");
        const std::string expected = all.status == Translation::Status::Translated ? host.loadError(all.code, "=t") : all.error;
        ASSERT_FALSE(expected.empty()) << code;
        EXPECT_EQ(loadError(code), expected) << code;
    }
}

// A goto, label or break error and a later syntax error: the host's first
// error is the chunk's, for plain text and where the syntax error stands in
// a body the dialect text leaves plain.
TEST_F(DialectLoads, JumpErrorsComeInTheHostsOrder)
{
    const char* const rows[] = {
        "goto skip\nlocal a = 1\n::skip::\nprint(a)\nx = = 1",
        "::top:: ::top::\nx = = 1",
        "local m = a & 1\ngoto skip\nlocal b = 1\n::skip::\nprint(b)\nlocal function f()\n  x = = 1\nend",
        "local m = a ?? 1\n::top::\n::top::\nlocal f = function()\n  return return\nend",
    };
    HostLua host;
    for (const char* code : rows) {
        const Translation quick = dialect::translate(code, "=t", Checks::DialectOnly);
        const std::string expected = host.loadError(quick.status == Translation::Status::Translated ? quick.code : code, "=t");
        EXPECT_TRUE(expected.find("label") != std::string::npos || expected.find("<goto") != std::string::npos) << expected;
        // The full translation alone would name the later syntax error.
        EXPECT_NE(dialect::translate(code, "=t").error, expected) << code;
        EXPECT_EQ(loadError(code), expected) << code;
    }
}

}
