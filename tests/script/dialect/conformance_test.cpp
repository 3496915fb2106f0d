#include "script/luadeepequal.h"
#include "script/dialect/translate.h"
#include "script/luaexception.h"
#include "script/luainterface.h"

#include <gtest/gtest.h>
#include <lua.hpp>
#include <luajit.h>

#include <string>

namespace {

// Each row: a dialect program and the same program in plain script text;
// both return one value, compared deeply, with the compiler on and off.
struct Conformance
{
    const char* dialect;
    const char* plain;
};

const Conformance Rows[] = {
    // Priorities.
    { "return { 1 + 2 << 3, 1 << 2 + 3, 6 & 3 == 2, 1 ~ 3 & 1, 2 ^ 3 ^ 2, - 2 ^ 2, ~ 0 }",
      "return { 24, 32, true, 0, 512, -4, -1 }" },
    { "return { nil ?? false ?? 3, nil or nil ?? 3, true ? 1 : 2, false ? 1 : nil ? 2 : 3, 1 > 2 ? 10 : 20 }",
      "return { false, 3, 1, 3, 20 }" },
    { "local a, b = 1, 2 return { a != b, a && b, nil || b, !a, !nil, a!=a }",
      "local a, b = 1, 2 return { a ~= b, a and b, nil or b, not a, not nil, a~=a }" },
    { "local x, y = 12, 10 return { x & y, x | y, x ~ y, ~x, x << 2, -x >> 28, -x ~>> 1 }",
      "local x, y = 12, 10 return { bit.band(x, y), bit.bor(x, y), bit.bxor(x, y), bit.bnot(x), bit.lshift(x, 2), "
      "bit.rshift(-x, 28), bit.arshift(-x, 1) }" },
    // "??" and the conditional evaluate each part once and only when needed.
    { "local n = 0 local function f() n = n + 1 return nil end local function g() n = n + 10 return false end "
      "return { f() ?? 5, g() ?? 7, n, (nil ?? nil) == nil }",
      "return { 5, false, 11, true }" },
    { "local hit = false local function bad() hit = true return 1 end "
      "return { true ? 1 : bad(), hit, false ? bad() : false, hit, (1 ?? bad()) }",
      "return { 1, false, false, false, 1 }" },
    { "local o = { v = 4, m = function(self) return self.v end } local c = true "
      "return { c ? (o:m()) : 0, c ? o.v : 1, (c ? nil : 1) ?? 9 }",
      "return { 4, 4, 9 }" },
    // Short closures.
    { "local double = x -> x * 2 local function apply(g, n) return g(n) end "
      "return { double(4), (|a, b| -> a * b)(3, 4), (|| -> 7)(), (|...| -> select('#', ...))(1, nil, 3), "
      "(x -> do end)(1) == nil, (x -> do return x end)(5), apply(x -> x + 1, 2) }",
      "return { 8, 12, 7, 3, true, 5, 3 }" },
    // Compound assignments.
    { "local s, n, m, t = 'a', 5, 6, { x = 1, [2] = 3 } s ..= 'b' n <<= 2 m ~= 1 t.x += 4 t[2] *= 2 n -= 1 "
      "t.x %= 3 m |= 8 m &= 13 return { s, n, m, t.x, t[2] }",
      "return { 'ab', 19, 13, 2, 6 }" },
    { "local calls, t = 0, { 10 } local function f() calls = calls + 1 return 1 end t[f()] += 1 "
      "return { t[1], calls }",
      "return { 11, 1 }" },
    // Constants are locals that no one assigns; the words stay names elsewhere.
    { "const k = 1 const t = {} t.x = 2 const c const function f() return k end "
      "const = 5 continue = 1 return { k, t.x, c == nil, f(), const, continue }",
      "return { 1, 2, true, 1, 5, 1 }" },
    // continue reaches each loop's next round.
    { "local out, i = {}, 0 while i < 6 do i = i + 1 if i % 2 == 0 then continue end out[#out + 1] = i end return out",
      "return { 1, 3, 5 }" },
    { "local out = {} for i = 1, 6 do if i % 3 == 0 then continue end local y = i out[#out + 1] = y end return out",
      "return { 1, 2, 4, 5 }" },
    { "local out = {} for _, v in ipairs({ 1, 2, 3, 4 }) do if v == 2 then continue; end out[#out + 1] = v end return out",
      "return { 1, 3, 4 }" },
    { "local out, i = {}, 0 repeat i = i + 1 local x = i if x == 2 then continue end out[#out + 1] = x until x >= 4 "
      "return out",
      "return { 1, 3, 4 }" },
    { "local fs = {} for i = 1, 3 do local j = i fs[#fs + 1] = function() return j end if i == 2 then continue end "
      "j = j * 10 end return { fs[1](), fs[2](), fs[3]() }",
      "return { 10, 2, 30 }" },
    { "local n = 0 for i = 1, 5 do if i < 3 then continue end n = n + i break end return { n }", "return { 3 }" },
    { "local n = 0 for i = 1, 3 do n = n + i if i > 0 then continue end return end return { n }", "return { 6 }" },
    // Safe navigation: only nil ends the chain, later steps are unguarded.
    { "local t, e = nil, {} local n = 0 local function h() n = n + 1 return 1 end "
      "local r = { t?.a?.b, t?.[1], t?.f(h()), t?.:m(h()), e?.a?.b, n } t?.f(h()) "
      "local u = { a = { b = 5 }, f = function(x) return x, 2 end, v = 3 } function u:m(x) return self.v + x end "
      "r[7] = u?.a.b r[8] = u?.f(4) r[9] = u?.:m(1) r[10] = u?.['v'] r[11] = select('#', u?.f(4)) u?.f(h()) r[12] = n "
      "return r",
      "return { nil, nil, nil, nil, nil, 0, 5, 4, 4, 3, 1, 1 }" },
    // A guarded statement right before the next statement's name.
    { "local t, u, x = nil, { f = function() return 1 end } t?.f()x = 2 u?.f()x = x + 1 return { x }", "return { 3 }" },
    // A guarded method statement called with a table or a string.
    { "local r, n = {}, nil local o = { m = function(self, a) r[#r + 1] = type(a) == 'table' and a[1] or a end } "
      "o:m?.{ 2 } o:m?.'s' o:n?.{ 3 } return r",
      "return { 2, 's' }" },
    // A method checked after its name: the object is evaluated once, the
    // arguments only when the method is there; later steps are skipped too.
    { "local n, made = 0, 0 local function h() n = n + 1 return n end "
      "local o = { v = 10, m = function(self, x) return self.v + (type(x) == 'number' and x or 0), 'two' end } "
      "local function obj() made = made + 1 return o end local e = {} "
      "return { o:m?.(1), e:m?.(h()), obj():m?.(), made, o:m?.'s' ~= nil, o:m?.{} ~= nil, e:m?.().x, n, "
      "select('#', o:m?.()), (nil)?.:m?.(h()), o?.:m?.(2), o:m?.(o:m?.(1)), n }",
      "return { 11, nil, 10, 1, true, true, nil, 0, 1, nil, 12, 21, 0 }" },
    // A method fetched through __index that checks a method of its own.
    { "local inner = { m = function() return 1 end } local o "
      "o = setmetatable({}, { __index = function(_, k) local got = inner:m?.() "
      "return function(self, x) return self == o and got + x end end }) "
      "return { o:m?.(1), o?.:n?.(2) }",
      "return { 2, 3 }" },
    // A safe call gives all its results where a list is adjusted to them,
    // and one value everywhere else.
    { "local t = { f = function() return 1, 2, 3 end, it = ipairs } local z "
      "local a, b = t?.f() local c, d = z?.f() local e, f, g = 0, t?.f() local h, i = t?.f() ?? 0 "
      "local o = { m = function(self) return self, 5 end } local p, q = o:m?.() local r, s = o:n?.() "
      "local u, v, w = z?.a.f() "
      "local sum = 0 for _, x in t?.it({ 4, 5 }) do sum = sum + x end "
      "local j, k j, k = t?.f() "
      "return { a, b, c, d, e, f, g, h, i, p == o, q, r, s, u, v, w, sum, j, k, { t?.f() }, (t?.f()) }",
      "return { 1, 2, nil, nil, 0, 1, 2, 1, nil, true, 5, nil, nil, nil, nil, nil, 9, 1, 2, { 1 }, 1 }" },
    // Guarded statements are skipped whole when a checked value is nil.
    { "local n = 0 local function h() n = n + 1 return n end local t, z = { a = {}, v = 1 }, nil "
      "z?.x = h() z?.f(h()) z?.a?.b = h() z?.x += h() z?.[h()] = 1 t:m?.(h()) z?.:m?.(h()) z?.(h()) "
      "t?.x = h() t?.a?.b = h() t?.a.c = h() t?.v += 10 t?.['w'] = h() t?.a?.e?.d ..= 'q' "
      "local k = 0 local function key() k = k + 1 return 'v' end t?.[key()] *= 3 t?.a[key()] = 'z' t?.a[key()] ..= 'y' "
      "local o = { s = 0, m = function(self, x) self.s = self.s + x end } o:m?.(h()) o?.:m?.(2) "
      "local calls = 0 local function obj() calls = calls + 1 return o end obj():m?.(1) obj()?.:m?.(1) "
      "return { n, t.x, t.a.b, t.a.c, t.v, t.w, t.a.d, k, t.a.v, o.s, calls }",
      "return { 5, 1, 2, 3, 33, 4, nil, 3, 'zy', 9, 2 }" },
    // Compound steps after an ordinary index keep the right table.
    { "local t = { { x = 1 } } t[1].x += 2 local k = 'x' t[1][k] ..= '!' return t", "return { { x = '3!' } }" },
    // Empty statements and statements that end their block.
    { ";;; x = 1;; ; local function f() return 2;; end return { x, f() };", "return { 1, 2 }" },
    { "local t = {} ::continue:: t[#t + 1] = 1 if #t < 3 then goto continue end return t", "return { 1, 1, 1 }" },
};

class DialectConformance : public ::testing::Test
{
protected:
    void SetUp() override { g_lua.init(); }
    void TearDown() override { g_lua.terminate(); }
};

TEST_F(DialectConformance, DialectProgramsMatchTheirPlainForms)
{
    lua_State* L = g_lua.getCurrentState();
    for (bool jit : { false, true }) {
        luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | (jit ? LUAJIT_MODE_ON : LUAJIT_MODE_OFF));
        for (const Conformance& row : Rows) {
            try {
                g_lua.loadBuffer(row.dialect, "=dialect");
            } catch (const LuaException& e) {
                ADD_FAILURE() << row.dialect << ": " << e.what();
                continue;
            }
            ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0) << row.dialect << ": " << lua_tostring(L, -1) << "\n"
                                                << dialect::translate(row.dialect, "=d").code;
            EXPECT_TRUE(luaDeepEqual(L, -1, std::string("(function() ") + row.plain + " end)()"))
                << row.dialect << " (jit " << jit << ")\n" << dialect::translate(row.dialect, "=d").code;
            lua_settop(L, 0);
        }
    }
}

// Hot loops of every form run the same compiled as interpreted.
TEST_F(DialectConformance, HotLoopsKeepTheirResults)
{
    const char* const code = "local sum = 0\n"
                             "for i = 1, 3000 do\n"
                             "  local v = i % 3 ~= 0 and i or nil\n"
                             "  sum += (v ?? 1) + (i % 2 == 0 ? 2 : 3)\n"
                             "  if i % 5 == 0 then continue end\n"
                             "  sum += (i & 7)\n"
                             "end\n"
                             "return sum\n";
    lua_State* L = g_lua.getCurrentState();
    double results[2];
    for (int jit = 0; jit < 2; ++jit) {
        luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | (jit ? LUAJIT_MODE_ON : LUAJIT_MODE_OFF));
        g_lua.loadBuffer(code, "=hot");
        ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0) << lua_tostring(L, -1);
        results[jit] = lua_tonumber(L, -1);
        lua_settop(L, 0);
    }
    double expected = 0;
    for (int i = 1; i <= 3000; ++i) {
        expected += (i % 3 == 0 ? 1 : i) + (i % 2 == 0 ? 2 : 3);
        if (i % 5 != 0)
            expected += i & 7;
    }
    EXPECT_EQ(results[0], expected);
    EXPECT_EQ(results[1], expected);
}

// Long left-leaning chains put each new opening before all the earlier
// ones: the edits then go far back, past what the near-order pass takes.
TEST_F(DialectConformance, LongChainsKeepTheirOrder)
{
    std::string coalesce = "n";
    std::string bits = "x";
    std::string mixed = "x";
    int expectedBits = 0;
    int expectedMixed = 0;
    for (int i = 1; i <= 30; ++i) {
        coalesce += i == 20 ? " ?? 'hit'" : " ?? n";
        bits += " | " + std::to_string(1 << (i % 31));
        expectedBits |= 1 << (i % 31);
        if (i <= 12)
            mixed = "(" + mixed + (i % 2 ? " ~ " : " + ") + std::to_string(i) + " ?? n)";
        if (i <= 12)
            expectedMixed = i % 2 ? expectedMixed ^ i : expectedMixed + i;
    }
    const std::string code = "local n, x = nil, 0 return { " + coalesce + ", " + bits + ", " + mixed + " }";
    lua_State* L = g_lua.getCurrentState();
    g_lua.loadBuffer(code, "=chains");
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0) << lua_tostring(L, -1) << "\n" << dialect::translate(code, "=d").code;
    EXPECT_TRUE(luaDeepEqual(L, -1, "{ 'hit', " + std::to_string(expectedBits) + ", " + std::to_string(expectedMixed) + " }"))
        << dialect::translate(code, "=d").code;
    lua_settop(L, 0);
}

TEST(DialectGrammarErrors, FailuresHaveTheHostsForm)
{
    const std::pair<const char*, const char*> rows[] = {
        { "x = c ? 1", "t:1: ':' expected near '<eof>'" },
        { "f(|a b| -> a)", "t:1: '|' expected near 'b'" },
        { "f(|a, 1| -> a)", "t:1: <name> or '...' expected near '1'" },
        { "f(|a| a)", "t:1: '->' expected near 'a'" },
        { "f(x -> do x = 1", "t:1: 'end' expected near '<eof>'" },
        { "f(x -> do\n x = 1", "t:2: 'end' expected (to close 'do' at line 1) near '<eof>'" },
        { "const k = 1 k = 2", "t:1: attempt to assign to const variable 'k'" },
        { "const k = 1\nk += 1", "t:2: attempt to assign to const variable 'k'" },
        { "const k = 1 function k() end", "t:1: attempt to assign to const variable 'k'" },
        { "const k = 1 local function f() x, k = 2, 3 end", "t:1: attempt to assign to const variable 'k'" },
        { "const k = 1 local k = 2", "t:1: attempt to re-declare const variable 'k'" },
        { "const k = 1 function f(k) end", "t:1: attempt to re-declare const variable 'k'" },
        { "const k = 1 for k = 1, 2 do end", "t:1: attempt to re-declare const variable 'k'" },
        { "const k = 1 x = |k| -> k", "t:1: attempt to re-declare const variable 'k'" },
        { "const a, a = 1, 2", "t:1: attempt to re-declare const variable 'a'" },
        { "continue", "t:1: no loop to continue" },
        { "while x do\n local function f() continue end\nend", "t:2: no loop to continue" },
        { "repeat if c then continue end local x = 1 until x", "t:1: <continue> jumps into the scope of local 'x'" },
        { "repeat\n if c then\n continue\n end\n local x = 1 until x", "t:3: <continue> jumps into the scope of local 'x'" },
        { "while x do continue x = 1 end", "t:1: '=' expected near 'x'" },
        { "n + = 1", "t:1: '=' expected near '+'" },
        { "n != 1", "t:1: '=' expected near '!'" },
        { "x -> 1", "t:1: '=' expected near '->'" },
        { "x = c ? o:m() : d", "t:1: function arguments expected near '<eof>'" },
        { "n ^= 1", "t:1: '=' expected near '^'" },
        { "a, b += 1", "t:1: '=' expected near '+'" },
        { "y, t?.x = 1, 2", "t:1: '=' expected near '?.'" },
        { "x = t?.", "t:1: '<name>' expected near '<eof>'" },
        { "x = t?.+", "t:1: '<name>' expected near '+'" },
        { "x = c ? t?.:m() : 1", "t:1: unexpected symbol near ':'" },
        { "x = o:m", "t:1: function arguments expected near '<eof>'" },
        { "x = o:m?.", "t:1: function arguments expected near '<eof>'" },
        { "o:m?.x = 1", "t:1: function arguments expected near 'x'" },
        { "y, o:m?.() = 1", "t:1: function arguments expected near '?.'" },
        { "t?.x, y = 1, 2", "t:1: syntax error near ','" },
        { "\nt?.a?.b, y = 1, 2", "t:2: syntax error near ','" },
        { "t?.a", "t:1: '=' expected near '<eof>'" },
        { "x +== 1", "t:1: unexpected symbol near '='" },
        { "t.x ..== 1", "t:1: unexpected symbol near '='" },
        { "x << = 1", "t:1: '=' expected near '<<'" },
        { "const k = 1 t?.x = k k += 1", "t:1: attempt to assign to const variable 'k'" },
    };
    for (const auto& [code, message] : rows)
        EXPECT_EQ(dialect::translate(code, "=t").error, message) << code;
    // A constant's name is free again once its block has ended.
    EXPECT_EQ(dialect::translate("do const k = 1 end local k = 2", "=t").status, dialect::Translation::Status::Translated);
    EXPECT_EQ(dialect::translate("repeat local x = f() if x then continue end until x", "=t").status,
              dialect::Translation::Status::Translated);
}

TEST_F(DialectConformance, RuntimeErrorsReportTheDialectLine)
{
    const char* const code = "local a = nil ?? 2\n"
                             "local f = x -> x &\n"
                             "  1\n"
                             "a += 1\n"
                             "return f({})\n";
    lua_State* L = g_lua.getCurrentState();
    g_lua.loadBuffer(code, "=lines");
    ASSERT_NE(lua_pcall(L, 0, 1, 0), 0);
    EXPECT_EQ(std::string(lua_tostring(L, -1)), "lines:2: attempt to perform arithmetic on local 'x' (a table value)");
    lua_settop(L, 0);
    // Only nil ends a safe chain: false is indexed and fails.
    for (const char* chain : { "local t = false\nreturn t?.x", "local t = { a = false }\nreturn t?.a.b" }) {
        g_lua.loadBuffer(chain, "=lines");
        ASSERT_NE(lua_pcall(L, 0, 1, 0), 0) << chain;
        EXPECT_EQ(std::string(lua_tostring(L, -1)).rfind("lines:2: attempt to index", 0), 0u) << lua_tostring(L, -1);
        lua_settop(L, 0);
    }
    // Steps after a checked one are not guarded: a nil there fails at its line.
    for (const char* chain : { "local t = {}\nt?.a.b = 1", "local t = {}\nt?.a.b += 1", "local t = {}\nt?.a:m?.()",
                               "local o = false\nreturn o:m?.()" }) {
        g_lua.loadBuffer(chain, "=lines");
        ASSERT_NE(lua_pcall(L, 0, 1, 0), 0) << chain;
        EXPECT_EQ(std::string(lua_tostring(L, -1)).rfind("lines:2: attempt to index", 0), 0u) << lua_tostring(L, -1);
        lua_settop(L, 0);
    }
    g_lua.loadBuffer("local t = {}\n;;\nt.x.y += 1", "=lines");
    ASSERT_NE(lua_pcall(L, 0, 1, 0), 0);
    EXPECT_EQ(std::string(lua_tostring(L, -1)).rfind("lines:3:", 0), 0u) << lua_tostring(L, -1);
    lua_settop(L, 0);
}

}
