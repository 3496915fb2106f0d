#include "script/dialect/lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace dialect;

namespace {

// The lexer reads the tokens near the source's end on their own: each
// case runs bare and with this comment after it, which leaves the tokens,
// lines and errors as they are.
const char* const FarFromTheEnd = " -- what follows the case keeps it away from the end";

std::vector<std::string> bareAndFar(std::string_view source)
{
    return { std::string(source), std::string(source) + FarFromTheEnd };
}

// The chunk's tokens as text, separated by blanks.
std::string tokens(std::string_view source)
{
    Lexer lexer(source, "=t");
    std::string out;
    for (lexer.next(); lexer.token() != TK_eof; lexer.next()) {
        if (!out.empty())
            out += ' ';
        const int t = lexer.token();
        out += t == TK_name || t == TK_number || t == TK_string ? std::string(lexer.tokenText()) : lexer.tokenString(t);
    }
    return out;
}

std::string lexError(std::string_view source)
{
    try {
        tokens(source);
    } catch (const SyntaxError& e) {
        return e.message;
    }
    return "no error";
}

TEST(DialectLexer, SymbolsAreFormedGreedily)
{
    const std::pair<const char*, const char*> rows[] = {
        { "a!=b", "a != b" },      { "a! =b", "a ! = b" },     { "a~>>b", "a ~>> b" },
        { "a~=b", "a ~= b" },      { "x?.5", "x ?. 5" },       { "a->b", "a -> b" },
        { "a- >b", "a - > b" },    { "a&&&b", "a && & b" },    { "a<<=b", "a << = b" },
        { "a|||b", "a || | b" },   { "a-->b", "a" },           { "a??b?c", "a ?? b ? c" },
        { "_1", "_1" },            { "._", ". _" },            { "a>>=b", "a >> = b" },
        { "a..=b", "a .. = b" },   { "a...b", "a ... b" },     { "::l::", ":: l ::" },
        { "--[==[ x ]==] y", "y" }, { "[=[a]]b]=]", "[=[a]]b]=]" }, { "'\\'' \"\\\"\"", "'\\'' \"\\\"\"" },
        { "a\t\v\f b", "a b" },    { "a -- c\r\nb", "a b" }, { "\"it's\" 'a\"b'", "\"it's\" 'a\"b'" },
        { "t[1].x", "t [ 1 ] . x" }, { "a..b.c", "a .. b . c" }, { "a~=~b", "a ~= ~ b" },
    };
    for (const auto& [source, expected] : rows)
        for (const std::string& text : bareAndFar(source))
            EXPECT_EQ(tokens(text), expected) << text;
}

TEST(DialectLexer, ConstAndContinueAreReservedWordsAtTokenLevel)
{
    Lexer lexer("const continue goto constant", "=t");
    std::vector<int> codes;
    for (lexer.next(); lexer.token() != TK_eof; lexer.next())
        codes.push_back(lexer.token());
    EXPECT_EQ(codes, (std::vector<int>{ 259, 260, 268, 298 }));
    EXPECT_EQ(lexer.tokenString(TK_oror), "||");
    EXPECT_EQ(lexer.tokenString(TK_eof), "<eof>");
    EXPECT_EQ(lexer.tokenString(7), "char(7)");
}

TEST(DialectLexer, OnlyTheReservedWordsThemselvesAreReserved)
{
    for (int word = TK_and; word <= TK_while; ++word) {
        for (const std::string& text : bareAndFar(tokenName(word))) {
            Lexer lexer(text, "=t");
            lexer.next();
            EXPECT_EQ(lexer.token(), word) << text;
        }
    }
    const char* const names[] = { "a", "en", "ends", "doo", "iff", "nill", "Local", "functions", "continu", "repeat_",
                                   "whil\xC3\xA9", "_", "or1", "thenelse" };
    for (const char* name : names) {
        for (const std::string& text : bareAndFar(name)) {
            Lexer lexer(text, "=t");
            lexer.next();
            EXPECT_EQ(lexer.token(), TK_name) << text;
            EXPECT_EQ(lexer.tokenText(), name);
        }
    }
}

TEST(DialectLexer, NumbersDropTheirUnderscores)
{
    const std::pair<const char*, double> rows[] = {
        { "1_000_000", 1000000 }, { "0x_FF", 255 }, { "0_x10", 16 }, { "1__0", 10 }, { "1_", 1 },
        { "1e_-5", 0.00001 },     { "3._5", 3.5 },  { ".5", 0.5 },   { "0x1p4", 16 }, { "0x.8", 0.5 },
        { "1e+2", 100 },          { "0xA_B.8p1", 343 },
        { "0x3FF", 1023 },        { "1234567890123", 1234567890123 }, { "12345678901234", 12345678901234 },
        { "0x1234567890abc", 0x1234567890abc }, { "0x1234567890abcd", 0x1234567890abcd }, { "255", 255 },
        { "7", 7 }, { "0", 0 },
    };
    for (const auto& [source, value] : rows) {
        for (const std::string& text : bareAndFar(source)) {
            Lexer lexer(text, "=t");
            lexer.next();
            ASSERT_EQ(lexer.token(), TK_number) << text;
            EXPECT_DOUBLE_EQ(lexer.tokenNumber(), value) << text;
            EXPECT_EQ(lexer.tokenHasUnderscore(), std::string_view(source).find('_') != std::string_view::npos) << text;
            lexer.next();
            EXPECT_EQ(lexer.token(), TK_eof) << text;
        }
    }
    // A number keeps none of the kind or the underscore of the one before.
    for (const std::string& text : bareAndFar("1_0LL 0xFFull 2i 5 1_ 6")) {
        Lexer ffi(text, "=t");
        const std::pair<NumberKind, bool> rows[] = {
            { NumberKind::Int64, true },  { NumberKind::UInt64, false }, { NumberKind::Imaginary, false },
            { NumberKind::Plain, false }, { NumberKind::Plain, true },    { NumberKind::Plain, false },
        };
        for (const auto& [kind, underscore] : rows) {
            ffi.next();
            EXPECT_EQ(ffi.tokenNumberKind(), kind) << ffi.tokenText() << " in " << text;
            EXPECT_EQ(ffi.tokenHasUnderscore(), underscore) << ffi.tokenText() << " in " << text;
        }
    }
}

TEST(DialectLexer, FourLineEndsEachEndOneLine)
{
    for (const std::string& text : bareAndFar("a\nb\rc\r\nd\n\re\n\nf\r\rg")) {
        Lexer lexer(text, "=t");
        std::vector<int> lines;
        for (lexer.next(); lexer.token() != TK_eof; lexer.next())
            lines.push_back(lexer.line());
        EXPECT_EQ(lines, (std::vector<int>{ 1, 2, 3, 4, 5, 7, 9 }));
    }
}

TEST(DialectLexer, LexicalErrorsHaveTheHostsForm)
{
    const std::pair<const char*, const char*> rows[] = {
        { "a ~> b", "t:1: unexpected symbol near '~'" },
        { "x = 1_x", "t:1: malformed number near '1x'" },
        { "x = 0x_", "t:1: malformed number near '0x'" },
        { "x = \"ab\\q\"", "t:1: invalid escape sequence near '\"ab'" },
        { "x = 'a\\tb\n'", "t:1: unfinished string near ''a\tb'" },
        { "\n x = [==[ a", "t:2: unfinished long string near '<eof>'" },
        { "--[[ \n\n", "t:3: unfinished long comment near '<eof>'" },
        { "x = [=x", "t:1: invalid long string delimiter near '[='" },
    };
    for (const auto& [source, message] : rows)
        for (const std::string& text : bareAndFar(source))
            EXPECT_EQ(lexError(text), message) << text;
}

TEST(DialectLexer, HeadersAndDumpsAreRecognised)
{
    Lexer bom("\xEF\xBB\xBFx", "=t");
    EXPECT_EQ(bom.codeStart(), 3u);
    Lexer shebang("#!/bin/lua\nx", "=t");
    EXPECT_EQ(shebang.codeStart(), 11u);
    shebang.next();
    EXPECT_EQ(shebang.line(), 2);
    EXPECT_TRUE(Lexer("\x1bLJ", "=t").isBinary());
    EXPECT_TRUE(Lexer("#x\n\x1bLJ", "=t").isBinary());
    EXPECT_FALSE(Lexer("x = '\x1b'", "=t").isBinary());
}

}
