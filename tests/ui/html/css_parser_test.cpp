#include "ui/html/cssparser.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// "sel[state,!state], sel { name: value !; ... }" per rule, one per line;
// " !" marks an important declaration.
std::string dumpSheet(const css::StyleSheet& sheet)
{
    std::string out;
    for (const auto& rule : sheet.rules) {
        for (size_t i = 0; i < rule.selectors.size(); ++i) {
            if (i)
                out += ", ";
            out += rule.selectors[i];
            if (!rule.stateConditions[i].empty()) {
                out += "[";
                for (size_t j = 0; j < rule.stateConditions[i].size(); ++j) {
                    const auto& state = rule.stateConditions[i][j];
                    out += (j ? "," : "") + std::string(state.negated ? "!" : "") + state.name;
                }
                out += "]";
            }
        }
        out += " {";
        for (size_t i = 0; i < rule.declarations.size(); ++i) {
            const auto& d = rule.declarations[i];
            out += (i ? "; " : " ") + d.name + ": " + d.value + (d.important ? " !" : "");
        }
        out += " }\n";
    }
    return out;
}

struct SheetCase
{
    const char* name;
    std::string css;
    std::string dump;
};

class CssParseTable : public testing::TestWithParam<SheetCase>
{
};

TEST_P(CssParseTable, BuildsTheRules)
{
    EXPECT_EQ(dumpSheet(css::parse(GetParam().css)), GetParam().dump) << GetParam().css;
}

const SheetCase sheetCases[] = {
    { "Empty", "", "" },
    { "OnlyBlanksAndComments", " \n/* a */\t/**/ ", "" },
    { "UnterminatedCommentSwallowsTheRest", "a{color:red}/* x", "a { color: red }\n" },
    { "SlashStarSlashDoesNotClose", "/*/ a{} */b{}", "b { }\n" },
    { "CommentsRemovedInsideStrings", "a{content:'/*x*/y'}", "a { content: 'y' }\n" },
    { "UnterminatedBrace", "a { color: red", "a { color: red }\n" },
    { "MediaBlockRulesStandInPlace", "@media screen { p { a: 1 } } q { b: 2 }", "p { a: 1 }\nq { b: 2 }\n" },
    { "NestedAtRules", "@supports x { @media y { p { a: 1 } } } q {}", "p { a: 1 }\nq { }\n" },
    { "ImportStatementSkipped", "@import url(x.css); p { }", "p { }\n" },
    { "AtRuleWithoutBodyEndsTheSheet", "p{} @font-face", "p { }\n" },
    { "SelectorWithoutBraceEndsTheSheet", "p{} q", "p { }\n" },
    { "EmptySelectorPartsDropped", "h1, , h2 { }", "h1, h2 { }\n" },
    { "NoSelectorNoRule", " , { color: red }", "" },
    { "ImportantAnyCase", "a { COLOR : Red !IMPORTANT }", "a { color: Red ! }\n" },
    { "SpacedImportantIsNotImportant", "a { x: red ! important }", "a { x: red ! important }\n" },
    { "SeparatorsHiddenInGroupsAndQuotes", "a { b: url(x;y); c: [p;q]; d: 'x;y'; e: \"\\\";\" }",
      "a { b: url(x;y); c: [p;q]; d: 'x;y'; e: \"\\\";\" }\n" },
    { "CustomPropertiesLoseTheirDashes", "a { --text-offset: 16 -1; --: x; -: y }", "a { text-offset: 16 -1; : x; -: y }\n" },
    { "DeclarationsWithoutColonSkipped", "a { b; c: 1; : 2; d }", "a { c: 1 }\n" },
    { "EmptyValueKept", "a { b: ; c:1 }", "a { b: ; c: 1 }\n" },
    { "StatesAreCollected", "a:hover:focus { }", "a[hover,focus] { }\n" },
    { "NotNegates", ":not(:not(:hover)) {}", "*[!hover] { }\n" },
    { "DanglingCombinatorKept", "button > :pressed {}", "button >[pressed] { }\n" },
    { "StateInAnyCompound", "a:HOVER > span {}", "a > span[hover] { }\n" },
    { "PseudoElementsFold", "p::before, ::before {}", "pbefore, before { }\n" },
    { "CommasInQuotesAndParentheses", "[a=\"x,y\"], :is(b, c) d {}", "[a=\"x,y\"], :is(b,c) d { }\n" },
    { "NegatedStateKeepsStructure", ".item:not(:hover), .passive-item:not([checked]) {}",
      ".item[!hover], .passive-item:not([checked]) { }\n" },
    { "StructuralPseudoClassesKept", "li:nth-child(2n + 1):first-child:unknown(x):Empty:checked {}",
      "li:nth-child(2n + 1):first-child:empty[checked] { }\n" },
    { "UniversalPartsOfNotDropped", "a:not(*, :hover, b) {}", "a:not(b)[!hover] { }\n" },
    { "IsAndHasKeepTheFlag", "a:is(:focus), b:has(:disabled) {}", "a[focus], b[disabled] { }\n" },
};

INSTANTIATE_TEST_SUITE_P(Sheets, CssParseTable, testing::ValuesIn(sheetCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CssParser, SplitBlocksKeepsSelectorBlanksAndTrimsPreludes)
{
    const auto blocks = css::splitBlocks("  @media  x  { a{} }\n b  {c:d} @charset 'x'; e{");
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_TRUE(blocks[0].isAtRule);
    EXPECT_EQ(blocks[0].prelude, "@media  x");
    EXPECT_EQ(blocks[0].body, " a{} ");
    EXPECT_EQ(blocks[0].selector, "");
    EXPECT_FALSE(blocks[1].isAtRule);
    EXPECT_EQ(blocks[1].selector, "b  ");
    EXPECT_EQ(blocks[1].body, "c:d");
    EXPECT_EQ(blocks[2].selector, "e");
    EXPECT_EQ(blocks[2].body, "");
    EXPECT_EQ(css::splitBlocks("a{ '}' \"{\" '\\'}' }")[0].body, " '}' \"{\" '\\'}' ");
}

TEST(CssParser, SplitTopLevelCommas)
{
    EXPECT_EQ(css::splitTopLevelCommas(" a , b(c,d) ,[e=',']{f,g},, "),
              (std::vector<std::string>{ "a", "b(c,d)", "[e=',']{f,g}" }));
    // Once a depth goes below zero, commas stop separating.
    EXPECT_EQ(css::splitTopLevelCommas("a), b, c"), (std::vector<std::string>{ "a), b, c" }));
}

TEST(CssParserBadInput, NeverFailsAndNeverRecursesWithoutBound)
{
    const std::string inputs[] = {
        "a{", "}}}{{{", "a[b{c:d}", "a(b{c:d}", "a{b:'c}", "@", "@media{", "a{b:c", "{}", "a{b:(;;;}",
        ":not(:not(:not(", "a,,,,,{}", std::string(1000, '{'), std::string(1000, '}'),
    };
    for (const auto& input : inputs)
        (void)css::parse(input);

    std::string nestedNot = "a";
    for (int i = 0; i < 10000; ++i)
        nestedNot += ":not(";
    nestedNot += ":hover";
    nestedNot += std::string(10000, ')');
    const auto deep = css::parse(nestedNot + "{x:1}");
    ASSERT_EQ(deep.rules.size(), 1u);

    std::string atRules;
    for (int i = 0; i < 10000; ++i)
        atRules += "@media x{";
    EXPECT_TRUE(css::parse(atRules + "p{}").rules.empty());

    EXPECT_TRUE(css::parse("/*" + std::string(1 << 20, 'x')).rules.empty());
}

}
