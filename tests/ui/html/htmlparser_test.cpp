#include "html_test_support.h"

#include "ui/html/htmlparser.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ParseCase
{
    const char* name;
    std::string markup;
    std::string dump;
};

class HtmlParserTable : public testing::TestWithParam<ParseCase>
{
};

TEST_P(HtmlParserTable, BuildsTheTree)
{
    const auto& param = GetParam();
    const auto root = parseHtml(param.markup);
    EXPECT_EQ(htmltest::dumpTree(root), param.dump) << param.markup;
    EXPECT_EQ(htmltest::checkTree(root), "");
}

const ParseCase parseCases[] = {
    { "Empty", "", "" },
    { "ListItemsCloseEachOther", "<ul><li>one<li>two</ul>", "<ul>\n  <li>\n    \"one\"\n  <li>\n    \"two\"\n" },
    { "DivClosesParagraph", "<p>a<div>b</div>", "<p>\n  \"a\"\n<div>\n  \"b\"\n" },
    { "SpanStaysInParagraph", "<p>a<span>b</span>c</p>", "<p>\n  \"a\"\n  <span>\n    \"b\"\n  \"c\"\n" },
    { "DefinitionTermsAndCells", "<dl><dt>a<dd>b</dl><tr><td>1<td>2</tr><tr>",
      "<dl>\n  <dt>\n    \"a\"\n  <dd>\n    \"b\"\n<tr>\n  <td>\n    \"1\"\n  <td>\n    \"2\"\n<tr>\n" },
    { "OptionsCloseEachOther", "<select><option>a<option>b</select>",
      "<select>\n  <option> text=\"a\"\n  <option> text=\"b\"\n" },
    { "StrayEndTagClosesEverything", "<div><i>x</b>y", "<div>\n  <i>\n    \"x\"\n\"y\"\n" },
    { "VoidEndTagClosesEverything", "<div>x</br>y", "<div>\n  \"x\"\n\"y\"\n" },
    { "UnquotedValueStopsAtSlash", "<a href=/x>", "<a href=\"\" x=\"\">\n" },
    { "TemplateAttributeNames", "<li *for=\"i in items\" [value]='v' (Click)=go() @on #ref>",
      "<li #ref=\"\" (click)=\"go()\" *for=\"i in items\" @on=\"\" [value]=\"v\">\n" },
    { "NamesFoldedValuesKept", "<DIV ID=Main Class='A b'>t</DIV>", "<div class=\"A b\" id=\"Main\">\n  \"t\"\n" },
    { "CapitalScriptRunsToTheEnd", "<SCRIPT>a</SCRIPT><b>c</b>", "<script> text=\"a</SCRIPT><b>c</b>\"\n" },
    { "ScriptHoistedInFrontOfRootChildren", "<p>x</p><div><style>s{}</style><script>go()</script><b>y</b></div>",
      "<style> text=\"s{}\"\n<script> text=\"go()\"\n<p>\n  \"x\"\n<div>\n  <b>\n    \"y\"\n" },
    { "SelfClosedScriptStaysInPlace", "<div><script src=a.lua/><b>y</b></div>",
      "<div>\n  <script src=\"a.lua\">\n  <b>\n    \"y\"\n" },
    { "ScriptAtRootStaysInOrder", "<p>x</p><script>1</script>", "<p>\n  \"x\"\n<script> text=\"1\"\n" },
    { "LessThanWithBlank", "a < b", "\"a \"\n< b=\"\">\n" },
    { "LessThanLetter", "x<y", "\"x\"\n<y>\n" },
    { "SpaceBetweenElementsDropped", "<b>1</b> \n <i>2</i>", "<b>\n  \"1\"\n<i>\n  \"2\"\n" },
    { "SpaceJoinsPrecedingText", "a{{}} ", "\"a \"\n" },
    { "SpaceBetweenExpressionsDropped", "{{a}} {{ b }}", "{{a}}\n{{b}}\n" },
    { "Expression", "Hello {{ name }}!", "\"Hello \"\n{{name}}\n\"!\"\n" },
    { "EmptyExpressionMergesTexts", "x{{ }}  y", "\"x  y\"\n" },
    { "UnclosedExpressionIsText", "a {{ b", "\"a {{ b\"\n" },
    { "SpaceBeforeUnclosedExpressionIsAPieceOfItsOwn", "<b>x</b> {{ open", "<b>\n  \"x\"\n\"{{ open\"\n" },
    { "UnclosedAfterExpression", "{{a}} {{ b", "{{a}}\n\"{{ b\"\n" },
    { "EntitiesNeverMakeMarkup", "&lt;b&gt;", "\"<b>\"\n" },
    { "DecimalReference", "&#65;", "\"A\"\n" },
    { "HexReference", "&#x20AC;", "\"\xE2\x82\xAC\"\n" },
    { "ZeroReferenceKept", "&#0;", "\"&#0;\"\n" },
    { "UnknownReferenceKept", "&foo;", "\"&foo;\"\n" },
    { "OnePassDecoding", "&amp;lt;", "\"&lt;\"\n" },
    { "NbspIsOneByte", "a&nbsp;b", "\"a\xA0" "b\"\n" },
    { "AttributeValuesDecoded", "<a title='&quot;x&apos;'>", "<a title=\"\"x'\">\n" },
    { "RawTextOfTitleTextareaOption",
      "<title>a &amp; {{x}}<b>c</b>d</title><textarea>1 &lt; 2</textarea><option>o</option>",
      "<title> text=\"a & {{x}}d\"\n  <b>\n    \"c\"\n<textarea> text=\"1 < 2\"\n<option> text=\"o\"\n" },
    { "CommentAndDeclaration", "<!DOCTYPE html><!-- c -->x", "<!DOCTYPE html>\n<!-- c -->\n\"x\"\n" },
    { "ShortBangIsAStartTag", "<!", "<>\n" },
};

INSTANTIATE_TEST_SUITE_P(Markup, HtmlParserTable, testing::ValuesIn(parseCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HtmlParser, ClassesAndIndexesFollowDocumentOrder)
{
    const auto root = parseHtml("<div id=a class='x  y x'><p class=x id=b></p></div><p id=a></p>");
    ASSERT_EQ(root->children.size(), 2u);
    const auto div = root->children[0];
    EXPECT_EQ(div->classes, (std::vector<std::string>{ "x", "y", "x" }));
    ASSERT_EQ(root->tagIndex["p"].size(), 2u);
    EXPECT_EQ(root->tagIndex["p"][0].lock(), div->children[0]);
    EXPECT_EQ(root->tagIndex["p"][1].lock(), root->children[1]);
    // Duplicates are kept: the div is listed twice under "x", after it the p.
    ASSERT_EQ(root->classIndex["x"].size(), 3u);
    EXPECT_EQ(root->classIndex["x"][2].lock(), div->children[0]);
    EXPECT_EQ(root->idIndex["a"].lock(), root->children[1]);
    EXPECT_FALSE(root->tagIndex.contains("root"));
    EXPECT_EQ(htmltest::checkTree(root), "");
}

TEST(HtmlParser, ManyAttributesKeepTheLastValueOfEachName)
{
    // Enough names to take the sorting path for long attribute lists.
    std::string markup = "<a";
    for (int i = 39; i >= 0; --i)
        markup += " n" + std::to_string(i) + "=" + std::to_string(i);
    markup += " n7=last N3=folded class=c class=d>";
    const auto a = parseHtml(markup)->children.at(0);
    EXPECT_EQ(a->attributes.size(), 41u);
    EXPECT_EQ(a->getAttr("n0"), "0");
    EXPECT_EQ(a->getAttr("n39"), "39");
    EXPECT_EQ(a->getAttr("n7"), "last");
    EXPECT_EQ(a->getAttr("n3"), "folded");
    EXPECT_EQ(a->getAttr("class"), "d");
    EXPECT_EQ(a->classes, (std::vector<std::string>{ "c", "d" }));
}

// Nodes of a large page share memory blocks; each must outlive its document
// as long as someone holds it, whatever is parsed after.
TEST(HtmlParser, KeptNodesOutliveTheirDocument)
{
    const auto page = [](const std::string& word, int rows) {
        std::string markup;
        for (int i = 0; i < rows; ++i)
            markup += "<div id=" + word + std::to_string(i) + " class='" + word + "'><b>" + word + "</b></div>";
        return markup;
    };
    auto root = parseHtml(page("first", 3000));
    const HtmlNodePtr early = root->children.at(2);
    const HtmlNodePtr late = root->children.at(2990)->children.at(0);
    const HtmlNodeWeakPtr dropped = root->children.at(1500);
    root.reset();
    EXPECT_TRUE(dropped.expired());
    const auto other = parseHtml(page("second", 3000));
    EXPECT_EQ(other->classIndex["second"].size(), 3000u);
    EXPECT_FALSE(other->classIndex.contains("first"));
    EXPECT_FALSE(other->idIndex.contains("first2"));

    EXPECT_EQ(early->getAttr("id"), "first2");
    EXPECT_EQ(early->textContent(), "first");
    EXPECT_EQ(early->getRoot(), early);
    EXPECT_EQ(early->tagIndex.size(), 0u);
    EXPECT_EQ(late->textContent(), "first");
    EXPECT_EQ(late->getRoot(), late);
    EXPECT_EQ(htmltest::checkTree(other), "");
}

TEST(HtmlParser, RunsOfImpliedEndsCloseOneElementEach)
{
    std::string markup;
    for (int i = 0; i < 40; ++i)
        markup += "<li>";
    const auto root = parseHtml(markup);
    EXPECT_EQ(root->children.size(), 40u);
}

TEST(HtmlDecodeEntities, ReferencesOutsideTheTableStayAsWritten)
{
    const std::pair<std::string, std::string> cases[] = {
        { "&#x110000;", "&#x110000;" },
        { "&#x10FFFF;", "\xF4\x8F\xBF\xBF" },
        { "&#4294967296;", "&#4294967296;" },
        { "&#99999999999999999999999;", "&#99999999999999999999999;" },
        { "&#-65;", "&#-65;" },
        { "&# 65;", "A" },
        { "&#65xyz;", "A" },
        { "&#X41;", "A" },
        { "&#;", "&#;" },
        { "&AMP;", "&AMP;" },
        { "a & b", "a & b" },
        { "&&amp;", "&&" },
        { "&amp", "&amp" },
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(decodeHtmlEntities(input), expected) << input;
}

TEST(HtmlParserBadInput, MalformedMarkupGivesASoundTree)
{
    const std::string inputs[] = {
        "<!-- never closed <b>",
        "<!DOCTYPE never closed",
        "<a title=\"never closed><b>x</b>",
        "<a title='x>",
        "<script>never closed",
        "<style>a{}</sty",
        "<textarea>a<b",
        std::string("a\0b<d\0iv x\0=1>\0</div>", 21),
        "\xFF\xFE<b>\xC3</b>\xE2\x82",
        "<<<>>></></ ></=>< / >",
        "<a b=>",
        "<div",
        "<",
        "</",
        "{{{{}}}}}}{{",
        "&#x110000;&#4294967296;&#-1;",
    };
    for (const auto& input : inputs) {
        const auto root = parseHtml(input);
        EXPECT_EQ(htmltest::checkTree(root), "") << input;
        (void)root->textContent();
    }
    EXPECT_EQ(parseHtml("<!-- x")->children[0]->text, " x");
    EXPECT_EQ(parseHtml("<script>x</scr")->children[0]->text, "x</scr");
    EXPECT_EQ(parseHtml("\xFF<b>\xC3</b>")->textContent(), "\xFF\xC3");
}

TEST(HtmlParserBadInput, DeepNestingNeverExhaustsTheStack)
{
    constexpr int depth = 100000;
    std::string markup;
    markup.reserve(depth * 6 + 2);
    for (int i = 0; i < depth; ++i)
        markup += "<div>";
    markup += "x";
    auto root = parseHtml(markup);
    EXPECT_EQ(root->textContent(), "x");
    EXPECT_EQ(root->tagIndex["div"].size(), size_t(depth));
    root.reset(); // the release walks the levels without recursing
}

TEST(HtmlParserBadInput, LongUnclosedRunsTakeLinearTime)
{
    const std::string ampersands(1 << 20, '&');
    const auto a = parseHtml(ampersands);
    ASSERT_EQ(a->children.size(), 1u);
    EXPECT_EQ(a->children[0]->text.size(), ampersands.size());

    std::string braces;
    for (int i = 0; i < (1 << 19); ++i)
        braces += "{{";
    const auto b = parseHtml(braces);
    ASSERT_EQ(b->children.size(), 1u);
    EXPECT_EQ(b->children[0]->text, braces);

    std::string references;
    for (int i = 0; i < (1 << 17); ++i)
        references += "&#      ";
    EXPECT_EQ(decodeHtmlEntities(references + ";").size(), references.size() + 1);
}

}
