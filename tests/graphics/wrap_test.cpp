#include "graphics/text/bitmapfont.h"
#include "graphics/fontfixtures.h"

#include <gtest/gtest.h>

using namespace fixtures;

namespace {

constexpr TextWrapOptions Defaults{};
constexpr TextWrapOptions AutoHyphens{ TextWrapOptions::WordBreakNormal, TextWrapOptions::OverflowWrapBreakWord, TextWrapOptions::HyphensAuto };
constexpr TextWrapOptions NormalAuto{ TextWrapOptions::WordBreakNormal, TextWrapOptions::OverflowWrapNormal, TextWrapOptions::HyphensAuto };
constexpr TextWrapOptions NoHyphens{ TextWrapOptions::WordBreakNormal, TextWrapOptions::OverflowWrapBreakWord, TextWrapOptions::HyphensNone };

#define SHY "\xC2\xAD"
#define ZWSP "\xE2\x80\x8B"
#define NBSP "\xC2\xA0"
#define CJK "\xE4\xB8\xAD"

}

TEST(TextWrap, BreaksAtTheLastOpportunity)
{
    const auto font = syntheticFont(10); // every glyph 10 wide, no spacing
    struct Row
    {
        std::string text;
        int width;
        TextWrapOptions options;
        std::string expected;
    };
    const Row rows[] = {
        { "aaa bbb", 45, Defaults, "aaa \nbbb" },
        // An overflowing space ends its line: the next word is never split.
        { "aaa bbb", 35, Defaults, "aaa \nbbb" },
        { "aa bbb ccc", 60, Defaults, "aa bbb \nccc" },
        { "aaaaa", 25, Defaults, "aa\naa\na" },
        { "aaaaa", 25, AutoHyphens, "aa-\naa-\na" },
        { "aaaaa", 25, NormalAuto, "aa\naa\na" },
        { "ab" SHY "cde", 25, Defaults, "ab-\ncd\ne" },
        { "ab" SHY "cde", 25, NoHyphens, "ab\ncd\ne" },
        { "aa" ZWSP "bbbb", 45, Defaults, "aa\nbbbb" },
        { "aaa\naaa", 35, Defaults, "aaa\naaa" },
        { "a\tb", 100, Defaults, "a b" },
        { "aa" NBSP "bb", 45, Defaults, "aa" NBSP "b\nb" },
        { "a-bcd", 35, Defaults, "a-\nbcd" },
        { CJK CJK CJK, 25, NormalAuto, CJK CJK "-\n" CJK },
        { "aaaa", 25, { TextWrapOptions::WordBreakBreakAll, TextWrapOptions::OverflowWrapNormal, TextWrapOptions::HyphensAuto }, "aa-\naa" },
        // A character wider than the width gets a line of its own, with no empty line before it.
        { "ab", 5, Defaults, "a\nb" },
        // Stray bytes keep their bytes and measure as one character each.
        { "\xF0\x9F" "a", 25, Defaults, "\xF0\x9F\na" },
        { "\xE2\x80", 5, Defaults, "\xE2\n\x80" },
        { "aaa", 0, Defaults, "aaa" },
        { "aaa", -4, Defaults, "aaa" },
        { "", 25, Defaults, "" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.text) + " at " + std::to_string(row.width));
        EXPECT_EQ(font->wrapText(row.text, row.width, &row.options), row.expected);
    }
}

TEST(TextWrap, ColorRunsFollowInsertedBytes)
{
    const auto font = syntheticFont(10);
    BitmapFont::ColorRuns runs{ { 0, Color(255, 0, 0) }, { 4, Color(0, 255, 0) }, { 5, Color(0, 0, 255) } };
    EXPECT_EQ(font->wrapText("aaa bbb", 45, &Defaults, &runs), "aaa \nbbb");
    EXPECT_EQ(runs[0].first, 0);
    EXPECT_EQ(runs[1].first, 4); // a run at the insertion point now begins with the line feed
    EXPECT_EQ(runs[2].first, 6);

    // An overflowing space: the line feed after it shifts the runs behind it.
    runs = { { 0, Color() }, { 5, Color() } };
    EXPECT_EQ(font->wrapText("aaa bbb", 35, &Defaults, &runs), "aaa \nbbb");
    EXPECT_EQ(runs[1].first, 6);

    // Soft hyphens and zero-width spaces leave the output: the runs behind
    // them move back by their bytes, one inside them to where they stood.
    const std::pair<std::string, int> dropped[] = { { "\xC2\xAD", 2 }, { "\xE2\x80\x8B", 3 } };
    for (const auto& [mark, length] : dropped) {
        runs = { { 0, Color() }, { 3, Color() }, { 2 + length, Color() }, { 3 + length, Color() } };
        EXPECT_EQ(font->wrapText("ab" + mark + "cd", 1000, &Defaults, &runs), "abcd");
        EXPECT_EQ(runs, (BitmapFont::ColorRuns{ { 0, Color() }, { 2, Color() }, { 2, Color() }, { 3, Color() } })) << length;
    }

    BitmapFont::shiftColorPositions(nullptr, 0, 1);
    runs = { { 2, Color() }, { 3, Color() } };
    BitmapFont::shiftColorPositions(&runs, 2, 3);
    EXPECT_EQ(runs[0].first, 2);
    EXPECT_EQ(runs[1].first, 6);
}
