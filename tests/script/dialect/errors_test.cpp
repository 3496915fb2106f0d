#include "hostlua.h"
#include "script/dialect/translate.h"

#include <gtest/gtest.h>

#include <string>

using dialect::Translation;

namespace {

std::string repeat(std::string_view part, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += part;
    return out;
}

std::string labels(int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += "::l" + std::to_string(i) + ":: ";
    return out;
}

// Broken plain chunks: the front end's message, line and near-token must be
// the host's own.
TEST(DialectErrors, BrokenChunksFailAsTheHostFailsThem)
{
    const std::string rows[] = {
        "x = ", "x = = 1", "x = 1 x", "a.b", "f() = 1", "(a) = 1", "a, f() = 1", "x = {a b}", "x = {[1] 2}",
        "x = (1", "x = (1\n\n", "f(1,\n2", "if x then", "if x then else elseif", "while x do\n\n", "while x end",
        "for i=1 do end", "for i do end", "for 1 = 1, 2 do end", "for a, b do end", "repeat x = 1", "repeat until",
        "function f(a,) end", "function f(1) end", "function a.b:c.d() end", "function () end", "local function 1",
        "local 1 = 2", "local x y", "return return", "return 1 2", "break x = 1", "f\n(g)",
        "x = ;", "function f() return ... end", "goto = 1 goto", "goto 1", "::a:: ::", "x = 1 .. ",
        "x = a:b", "x = a:b.c()", "x = a.1", "x = #", "x = not", "x = 'abc' y", "x = [[a\nb]] y", "x = 12 y",
        "x = 1e5 y", "x = function", "f{}.x", "do end end", "until x",
        "x = \"\\65\\066\" y", "x = \"\\u{48}i\" y", "x = '\\z  \n  a' y", std::string("x = 1\0", 6), "x = \x1b", "\x01", "x = @",
        "x = 1LL y", "x = 0x1p4 y", "x = 1..2", "x = 9999999999999999999999LL", "x = 1U", "break", "do break end",
        "function f() break end x = 1", "while true do end break", std::string("x = \"a\0b\" y", 11), "local x <const> = 1",
        "x = {[[a]] = 1}", "a, b", "a, b = ", "x = f(", "x = f(a b)", "return\n  f(",
        "x = y\n(z)()", "x = 0x1p1048576", "x = 1e-1048576", "x = 0x44444444P4443944",
    };
    HostLua host;
    for (const std::string& code : rows) {
        const std::string expected = host.loadError(code, code.c_str());
        ASSERT_FALSE(expected.empty()) << "the host compiles " << code;
        const Translation t = dialect::translate(code, code);
        EXPECT_EQ(t.status, Translation::Status::Failed) << code;
        EXPECT_EQ(t.error, expected) << code;
    }
}

// The host's message quotes a token's text as a C string.
TEST(DialectErrors, ZeroBytesEndTheQuotedText)
{
    const std::string rows[] = {
        std::string("x = \"a\0b", 8),
        std::string("x = 'ab\0cd\n", 11),
        std::string("x = \"\0\" .. y y", 14),
        std::string("x = \"ok\\\0\"", 11),
    };
    HostLua host;
    for (const std::string& code : rows) {
        const std::string expected = host.loadError(code, "=z");
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(expected.find('\0'), std::string::npos);
        const Translation t = dialect::translate(code, "=z");
        EXPECT_EQ(t.status, Translation::Status::Failed);
        EXPECT_EQ(t.error, expected);
    }
}

TEST(DialectErrors, ChunkNamesAreShortenedAsTheHostDoes)
{
    HostLua host;
    const std::string names[] = {
        "=custom name", "@/modules/game/thing.lua", "@" + repeat("deep/", 20) + "file.lua", "plain source text",
        repeat("long source ", 10), "two\nlines", "=" + repeat("n", 80), "",
    };
    for (const std::string& name : names) {
        const std::string code = "\n\nx = = 1";
        EXPECT_EQ(dialect::translate(code, name).error, host.loadError(code, name.c_str())) << name;
    }
}

// Nesting past the host's limit of syntax levels is its error, never a
// stack overflow of the front end.
TEST(DialectErrors, DeepNestingStopsAtTheHostsLimit)
{
    const std::string rows[] = {
        "x = " + repeat("(", 300) + "1" + repeat(")", 300),
        "x = " + repeat("{", 300) + repeat("}", 300),
        "x = " + repeat("function() ", 300) + repeat(" end", 300),
        repeat("do ", 300) + repeat(" end", 300),
        "x = " + repeat("not ", 300) + "y",
        "x = " + repeat("- ", 300) + "y",
        "x = 1" + repeat(" .. 1", 300),
        "x = 1" + repeat(" ^ 1", 300),
        repeat("a, ", 300) + "a = 1",
        labels(300),
        repeat("if x then ", 150) + repeat(" end", 150),
        "x = " + repeat("(", 100000),
        "x = " + repeat("(", 150) + "1" + repeat(")", 150),
    };
    HostLua host;
    for (const std::string& code : rows) {
        const std::string expected = host.loadError(code, "=deep");
        const Translation t = dialect::translate(code, "=deep");
        if (expected.empty()) {
            EXPECT_NE(t.status, Translation::Status::Failed) << t.error;
        } else {
            EXPECT_EQ(t.error, expected) << code.substr(0, 40);
        }
    }
}

TEST(DialectErrors, DialectOnlyFailures)
{
    const std::pair<const char*, const char*> rows[] = {
        { "x = a ~> b", "t:1: unexpected symbol near '~'" },
        { "x = 1_000_x", "t:1: malformed number near '1000x'" },
        { "x = 3 &", "t:1: unexpected symbol near '<eof>'" },
        { "x = (1 &\n 2", "t:2: ')' expected (to close '(' at line 1) near '<eof>'" },
        { "\n\nx = a << << b", "t:3: unexpected symbol near '<<'" },
    };
    for (const auto& [code, message] : rows)
        EXPECT_EQ(dialect::translate(code, "=t").error, message) << code;
}

TEST(DialectErrors, DumpsAreLeftToTheHost)
{
    EXPECT_EQ(dialect::translate("\x1bLJ\x02", "=t").status, Translation::Status::Binary);
    EXPECT_EQ(dialect::translate("\xEF\xBB\xBF\x1bLJ", "=t").status, Translation::Status::Binary);
}

}
