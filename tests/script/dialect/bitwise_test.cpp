#include "script/dialect/bitfold.h"
#include "script/dialect/translate.h"
#include "script/luaexception.h"
#include "script/luainterface.h"

#include <gtest/gtest.h>
#include <lua.hpp>
#include <luajit.h>

#include <string>
#include <tuple>

namespace {

struct BitRow
{
    const char* left;
    const char* op;  // empty left: unary
    const char* right;
    double result;
};

const BitRow BitRows[] = {
    { "5", "&", "3", 1 },           { "5", "|", "3", 7 },          { "5", "~", "3", 6 },
    { "", "~", "5", -6 },           { "1", "<<", "31", -2147483648.0 }, { "1", "<<", "32", 1 },
    { "1", "<<", "-1", -2147483648.0 }, { "-1", ">>", "28", 15 },  { "-1", ">>", "0", -1 },
    { "-16", "~>>", "2", -4 },      { "2147483648", "|", "0", -2147483648.0 },
    { "4294967296 + 5", "&", "7", 5 }, { "2.5", "|", "0", 2 },      { "3.5", "|", "0", 4 },
    { "-2.5", "|", "0", -2 },
};

std::string constantForm(const BitRow& row)
{
    return *row.left ? std::string(row.left) + " " + row.op + " " + row.right : std::string(row.op) + " " + row.right;
}

void checkSum(double sum);

class DialectBitwise : public ::testing::Test
{
protected:
    void SetUp() override { g_lua.init(); }
    void TearDown() override { g_lua.terminate(); }

    static void setJit(bool on)
    {
        luaJIT_setmode(g_lua.getCurrentState(), 0, LUAJIT_MODE_ENGINE | (on ? LUAJIT_MODE_ON : LUAJIT_MODE_OFF));
    }

    static double number(const std::string& code)
    {
        g_lua.loadBuffer(code, "=bits");
        g_lua.safeCall(0, 1);
        lua_State* L = g_lua.getCurrentState();
        EXPECT_EQ(lua_type(L, -1), LUA_TNUMBER) << code;
        const double value = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return value;
    }

    // The error a chunk raises when run, or "no error".
    static std::string failure(const std::string& code)
    {
        lua_State* L = g_lua.getCurrentState();
        g_lua.loadBuffer(code, "=bits");
        if (lua_pcall(L, 0, 0, 0) == 0)
            return "no error";
        std::string message = lua_tostring(L, -1);
        lua_pop(L, 1);
        return message;
    }
};

TEST(DialectBitFold, FoldsLikeTheOperations)
{
    for (const BitRow& row : BitRows) {
        const dialect::Translation t = dialect::translate("return " + constantForm(row), "=fold");
        ASSERT_EQ(t.status, dialect::Translation::Status::Translated) << constantForm(row);
        // "4294967296 + 5" is no constant of its own: that row calls the function.
        if (std::string(row.left).find('+') == std::string::npos) {
            EXPECT_EQ(t.helpers, 0u) << t.code;
            EXPECT_EQ(t.code, "return (" + std::to_string(static_cast<long long>(row.result)) + ")");
        }
    }
    EXPECT_EQ(dialect::toBit(1.0 / 0.0), 0);
    EXPECT_EQ(dialect::toBit(4294967295.0), -1);
    EXPECT_EQ(dialect::translate("x = (0xF0 & 0x3C) | (0)\n", "=f").code, "x = (48)\n");
    EXPECT_EQ(dialect::translate("x = 0xF0 &\n 0x3C", "=f").code, "x = (48)\n");
}

TEST_F(DialectBitwise, ResultsThroughOperatorsAndFolding)
{
    for (bool jit : { false, true }) {
        setJit(jit);
        for (const BitRow& row : BitRows) {
            const std::string folded = "return " + constantForm(row);
            EXPECT_EQ(number(folded), row.result) << folded << " jit " << jit;
            std::string variables;
            if (*row.left)
                variables = "local a, b = (" + std::string(row.left) + "), (" + row.right + ") return a " + row.op + " b";
            else
                variables = "local b = (" + std::string(row.right) + ") return " + row.op + " b";
            EXPECT_EQ(number(variables), row.result) << variables << " jit " << jit;
        }
    }
}

// The functions behind the operators are Lua functions the trace compiler
// inlines: a hot loop over every row is compiled without an abort.
TEST_F(DialectBitwise, LoopsOverTheOperatorsStayCompiled)
{
    setJit(true);
    const auto traced = [](const std::string& body) {
        const std::string code = "local aborts, stops = {}, 0\n"
                                 "jit.attach(function(what, tr, func, pc, otr, oex) if what == 'abort' then "
                                 "aborts[#aborts + 1] = tostring(otr) .. ':' .. tostring(oex) elseif what == 'stop' then "
                                 "stops = stops + 1 end end, 'trace')\n"
                                 "local sum = 0\n"
                                 "for i = 1, 2000 do\n"
                                 "  local a, b, c, d = 5 + i % 2, 3, -1, -16\n"
                                 "  sum = sum + " + body + "\n"
                                 "end\n"
                                 "jit.attach(function() end)\n"
                                 "return table.concat(aborts, ', '), stops, sum\n";
        g_lua.loadBuffer(code, "=loop");
        g_lua.safeCall(0, 3);
        lua_State* L = g_lua.getCurrentState();
        const double sum = lua_tonumber(L, -1);
        const double stops = lua_tonumber(L, -2);
        const std::string aborts = lua_tostring(L, -3);
        lua_pop(L, 3);
        return std::make_tuple(aborts, stops, sum);
    };
    // Many loops in a row: the functions must never end up blacklisted.
    for (int round = 0; round < 30; ++round) {
        const auto [aborts, stops, sum] =
            traced("(a & b) + (a | b) + (a ~ b) + ~a + (1 << i % 40) + (c >> 28) + (d ~>> 2) + (2.5 + i % 2 | 0)");
        const auto [libraryAborts, libraryStops, librarySum] =
            traced("bit.band(a, b) + bit.bor(a, b) + bit.bxor(a, b) + bit.bnot(a) + bit.lshift(1, i % 40) "
                   "+ bit.rshift(c, 28) + bit.arshift(d, 2) + bit.bor(2.5 + i % 2, 0)");
        ASSERT_EQ(aborts, libraryAborts) << "trace aborts (error code: info), round " << round;
        ASSERT_EQ(stops, libraryStops) << round;
        ASSERT_GE(stops, 1) << "nothing was compiled";
        ASSERT_EQ(sum, librarySum);
        if (round == 0)
            checkSum(sum);
    }
}

void checkSum(double sum)
{
    double expected = 0;
    for (int i = 1; i <= 2000; ++i) {
        const double a = 5 + i % 2;
        expected += dialect::foldBits(dialect::BitOp::And, a, 3) + dialect::foldBits(dialect::BitOp::Or, a, 3)
                    + dialect::foldBits(dialect::BitOp::Xor, a, 3) + dialect::foldBits(dialect::BitOp::Not, a, 0)
                    + dialect::foldBits(dialect::BitOp::Shl, 1, i % 40) + 15 - 4 + dialect::toBit(2.5 + i % 2);
    }
    EXPECT_EQ(sum, expected);
}

TEST_F(DialectBitwise, SixtyFourBitValues)
{
    const std::pair<const char*, const char*> rows[] = {
        { "return tostring(0x100000000LL & 0xFFFFFFFFFFFFFFFFULL)", "4294967296ULL" },
        { "return tostring(1LL << 40)", "1099511627776LL" },
        { "return tostring(1 << 40LL)", "256" },
        { "return tostring(~0ULL)", "18446744073709551615ULL" },
        { "return tostring(-16LL ~>> 2)", "-4LL" },
        { "return tostring(-1LL >> 60)", "15LL" },
        { "local x = 5LL return tostring(x | 2)", "7LL" },
    };
    for (const auto& [code, expected] : rows) {
        g_lua.loadBuffer(code, "=wide");
        g_lua.safeCall(0, 1);
        EXPECT_EQ(g_lua.popString(), expected) << code;
    }
}

TEST_F(DialectBitwise, OtherValuesAreRefusedAtTheCallersLine)
{
    const std::pair<std::string, std::string> rows[] = {
        { "return \"1\" & 1", "bits:1: attempt to perform arithmetic on a string value" },
        { "return nil & 1", "bits:1: attempt to perform arithmetic on a nil value" },
        { "return {} ~ 1", "bits:1: attempt to perform arithmetic on a table value" },
        { "return ~true", "bits:1: attempt to perform arithmetic on a boolean value" },
        { "local x = 's'\nreturn x & 1", "bits:2: attempt to perform arithmetic on local 'x' (a string value)" },
        { "local x = 's'\nreturn 1 << x", "bits:2: attempt to perform arithmetic on local 'x' (a string value)" },
        { "\n\nreturn ~y", "bits:3: attempt to perform arithmetic on global 'y' (a nil value)" },
        { "local t = {}\nreturn t.f | 1", "bits:2: attempt to perform arithmetic on field 'f' (a nil value)" },
        { "local u\nlocal function f() return u >> 1 end\nreturn f()",
          "bits:2: attempt to perform arithmetic on upvalue 'u' (a nil value)" },
        { "local function f(v)\n  return v & 1\nend\nreturn f(print)", "bits:2: attempt to perform arithmetic on local 'v' (a function value)" },
        // A name of a local's size and first letter is still another name.
        { "local ab = 1\nreturn ac & 1", "bits:2: attempt to perform arithmetic on global 'ac' (a nil value)" },
        { "local a, b = 1, 's'\nreturn a | b", "bits:2: attempt to perform arithmetic on local 'b' (a string value)" },
        { "local a, b = 's', 1\nreturn a | b | 2", "bits:2: attempt to perform arithmetic on local 'a' (a string value)" },
        { "local n = 's'\nn <<= 1", "bits:2: attempt to perform arithmetic on local 'n' (a string value)" },
    };
    for (bool jit : { false, true }) {
        setJit(jit);
        for (const auto& [code, message] : rows)
            EXPECT_EQ(failure(code), message) << code;
    }
}

// The functions are reached as upvalues, not globals: a chunk in another
// environment, or one whose globals are gone, still computes.
TEST_F(DialectBitwise, WorkUnderAnyEnvironment)
{
    g_lua.loadBuffer("return function(x) return x & 6, ~x end", "=env");
    g_lua.safeCall(0, 1);
    lua_State* L = g_lua.getCurrentState();
    lua_newtable(L);
    lua_setfenv(L, -2);
    lua_pushinteger(L, 7);
    ASSERT_EQ(lua_pcall(L, 1, 2, 0), 0) << lua_tostring(L, -1);
    EXPECT_EQ(lua_tointeger(L, -2), 6);
    EXPECT_EQ(lua_tointeger(L, -1), -8);
    lua_settop(L, 0);
    EXPECT_EQ(number("bit = nil type = nil error = nil local a = 12 return a & 10"), 8);
}

}
