#include "app/stdext/exception.h"
#include "app/stdext/string.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

using Edit = void (*)(std::string&);

std::string edited(Edit edit, std::string text)
{
    edit(text);
    return text;
}

}

TEST(StringUtils, InPlaceEdits)
{
    struct Case { Edit edit; const char* in; const char* out; };
    const Case cases[] = {
        { stdext::tolower, "AbC-\xC9z", "abc-\xC9z" },
        { stdext::toupper, "aBc-\xE9z", "ABC-\xE9Z" },
        { stdext::ltrim, " \t\n\v\f\r x y ", "x y " },
        { stdext::rtrim, " x y \t\n\v\f\r", " x y" },
        { stdext::trim, "  x y  ", "x y" },
        { stdext::trim, " \t\r\n ", "" },
        { stdext::ucwords, "hello big\tworld  x", "Hello Big\tWorld  X" },
        { stdext::ucwords, "o'neil mc-d 9lives", "O'neil Mc-d 9lives" },
        { stdext::erase_whitespace, " a b\tc\nd ", "abcd" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(edited(c.edit, c.in), c.out) << "input: '" << c.in << "'";
}

TEST(StringUtils, ReplaceAll)
{
    struct Case { const char* text; const char* search; const char* replacement; const char* out; };
    const Case cases[] = {
        { "aaa", "a", "aa", "aaaaaa" },
        { "a-b-c", "-", "", "abc" },
        { "xyxyx", "xyx", "Z", "Zyx" },
        { "abc", "", "Q", "abc" },
        { "", "a", "b", "" },
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        stdext::replace_all(text, c.search, c.replacement);
        EXPECT_EQ(text, c.out) << c.text << " / " << c.search;
    }
}

TEST(StringUtils, SplitDropsEmptyPieces)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(stdext::split(",a,,b c,", ", "), (V{ "a", "b", "c" }));
    EXPECT_EQ(stdext::split("a b", ""), (V{ "a b" }));
    EXPECT_EQ(stdext::split("", ","), V{});
    EXPECT_EQ(stdext::split(",,,", ","), V{});
}

TEST(StringUtils, TypedSplit)
{
    EXPECT_EQ(stdext::split<int>("1,-2,3", ","), (std::vector<int>{ 1, -2, 3 }));
    EXPECT_EQ(stdext::split<float>("0.5 -1.25", " "), (std::vector<float>{ 0.5f, -1.25f }));
    EXPECT_EQ(stdext::split<std::string>("a:b", ":"), (std::vector<std::string>{ "a", "b" }));
    EXPECT_EQ(stdext::split<Color>("red #00ff00", " "), (std::vector<Color>{ Color::red, Color::green }));
    EXPECT_THROW(stdext::split<int>("1,2-3", ","), stdext::cast_exception);
    EXPECT_THROW(stdext::split<float>("1 2.", " "), stdext::cast_exception);
}

TEST(StringUtils, Join)
{
    EXPECT_EQ(stdext::join({}, ", "), "");
    EXPECT_EQ(stdext::join({ "one" }, ", "), "one");
    EXPECT_EQ(stdext::join({ "a", "", "c" }, "--"), "a----c");
}

TEST(StringUtils, HexText)
{
    EXPECT_EQ(stdext::to_hex_string(0), "0");
    EXPECT_EQ(stdext::to_hex_string(255), "ff");
    EXPECT_EQ(stdext::to_hex_string(std::numeric_limits<uint64_t>::max()), "ffffffffffffffff");

    struct Case { const char* text; uint64_t value; };
    const Case cases[] = {
        { "ff", 0xff },
        { "FfA0", 0xffa0 },
        { "1fz", 0x1f },
        { "0x1F", 0 },
        { "00g", 0 },
        { "0000", 0 },
        { "0000000000000000000001", 1 },
        { "ffffffffffffffff", std::numeric_limits<uint64_t>::max() },
    };
    for (const auto& c : cases)
        EXPECT_EQ(stdext::hex_to_dec(c.text), c.value) << c.text;

    for (const char* bad : { "", "g1", "-1", "+1", " 1", "fffffffffffffffff" }) {
        try {
            stdext::hex_to_dec(bad);
            ADD_FAILURE() << "no exception for '" << bad << "'";
        } catch (const stdext::string_error& e) {
            EXPECT_STREQ(e.what(), "Invalid hexadecimal input");
        }
    }
}

TEST(StringUtils, RoundedInt)
{
    struct Case { const char* text; int64_t value; };
    const Case cases[] = {
        { "12.5px", 13 }, { "-2.5", -3 }, { "1.49", 1 }, { ".7", 1 },  { "-abc7", -7 },
        { "--5", -5 },    { "1.05", 1 },  { "1.5.9", 2 }, { "px", 0 },   { "", 0 },
        { "5-3", 53 },    { "-", 0 },     { "99999999999999999999999", std::numeric_limits<int64_t>::max() },
    };
    for (const auto& c : cases)
        EXPECT_EQ(stdext::to_rounded_int(c.text), c.value) << c.text;
}

TEST(StringUtils, ExtractIntegers)
{
    using V = std::vector<int64_t>;
    EXPECT_EQ(stdext::extract_integers("no digits"), V{ 0 });
    EXPECT_EQ(stdext::extract_integers(""), V{ 0 });
    EXPECT_EQ(stdext::extract_integers("-5 apples and 7 pears"), (V{ -5, 7 }));
    EXPECT_EQ(stdext::extract_integers("3-4"), (V{ 3, 4 }));
    EXPECT_EQ(stdext::extract_integers("3--4"), (V{ 3, -4 }));
    EXPECT_EQ(stdext::extract_integers("v1.20"), (V{ 1, 20 }));
}

TEST(StringUtils, Utf8Validation)
{
    struct Case { const char* text; bool valid; };
    const Case cases[] = {
        { "", true },
        { "plain", true },
        { "\xC3\xA9", true },
        { "\xF0\x9F\x98\x80", true },
        { "\xC0\xAF", false },         // overlong
        { "\xED\xA0\x80", false },     // surrogate
        { "\xF4\x90\x80\x80", false }, // above U+10FFFF
        { "\xE2\x82", false },         // truncated
        { "\xC0", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(stdext::is_valid_utf8(c.text), c.valid) << c.text;
}

TEST(StringUtils, Utf16Conversions)
{
    EXPECT_EQ(stdext::utf8_to_utf16("a\xC3\xA9\xF0\x9F\x98\x80"), (std::u16string{ u'a', 0xE9, 0xD83D, 0xDE00 }));
    EXPECT_EQ(stdext::utf16_to_utf8(std::u16string{ u'a', 0xE9, 0xD83D, 0xDE00 }), "a\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(stdext::utf8_to_utf16("ok\xC0"), u"");
    EXPECT_EQ(stdext::utf16_to_utf8(std::u16string{ u'a', 0xD83D }), "");
    EXPECT_EQ(stdext::utf16_to_utf8(std::u16string{ 0xDE00, u'a' }), "");
}

TEST(StringUtils, Latin1Conversions)
{
    // e-acute stays, the euro sign and control characters are dropped.
    EXPECT_EQ(stdext::utf8_to_latin1("\xC3\xA9\xE2\x82\xAC"), "\xE9");
    EXPECT_EQ(stdext::utf8_to_latin1("a\tb\nc\rd\x01\x7F\xC2\x85\xC2\xA0"), "a\tb\nc\rd\x7F\xA0");
    EXPECT_EQ(stdext::utf8_to_latin1("abc\xC0"), "");
    EXPECT_EQ(stdext::latin1_to_utf8("\xE9"), "\xC3\xA9");
    EXPECT_EQ(stdext::latin1_to_utf8("a\x80\xFF"), "a\xC2\x80\xC3\xBF");
    EXPECT_EQ(stdext::latin1_to_utf16("\xE9x"), (std::u16string{ 0xE9, u'x' }));
    EXPECT_EQ(stdext::utf16_to_latin1(std::u16string{ 0xE9, 0x20AC, u'x' }), "\xE9x");
}

TEST(StringUtils, ResolvePath)
{
    EXPECT_EQ(stdext::resolve_path("img.png", "/modules/game/style.kvml"), "/modules/game/img.png");
    EXPECT_EQ(stdext::resolve_path("../a", "dir/file"), "dir/../a");
    EXPECT_EQ(stdext::resolve_path("/data/x.png", ""), "/data/x.png");
    EXPECT_EQ(stdext::resolve_path("x", "/"), "/x");
    for (const char* source : { "file.kvml", "" }) {
        try {
            stdext::resolve_path("img.png", source);
            ADD_FAILURE() << "no exception";
        } catch (const stdext::string_error& e) {
            EXPECT_EQ(std::string(e.what()), "Invalid source path '" + std::string(source) + "' for file 'img.png'");
        }
    }
}

TEST(StringUtils, DateTimeString)
{
    EXPECT_EQ(stdext::date_time_string("%Y").size(), 4u);
    for (const std::string& format : { std::string(), std::string(130, 'x') }) {
        try {
            stdext::date_time_string(format.c_str());
            ADD_FAILURE() << "no exception for a format of " << format.size();
        } catch (const stdext::string_error& e) {
            EXPECT_STREQ(e.what(), "Failed to format date-time string");
        }
    }
    EXPECT_EQ(stdext::date_time_string(std::string(127, 'x').c_str()).size(), 127u);
}

TEST(StringUtils, Adler32)
{
    EXPECT_EQ(stdext::adler32(nullptr, 0), 1u);
    const std::string text = "Wikipedia";
    EXPECT_EQ(stdext::adler32(reinterpret_cast<const uint8_t*>(text.data()), text.size()), 0x11E60398u);
}
