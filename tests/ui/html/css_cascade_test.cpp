#include "html_test_support.h"

#include "ui/html/csscascade.h"
#include "ui/html/globalstylesheets.h"
#include "ui/html/htmlparser.h"

#include <gtest/gtest.h>

namespace {

class CssCascade : public testing::Test
{
protected:
    void TearDown() override { css::globalStyleSheets.clear(); }

    // "value" plus " !" when important, " ^source" when inherited, " *" when universal.
    static std::string entry(const HtmlNodePtr& root, const std::string& id, const std::string& key,
                             const std::string& name)
    {
        const auto node = root->idIndex[id].lock();
        const auto map = node->stateStyles.find(key);
        if (map == node->stateStyles.end() || !map->second.contains(name))
            return "-";
        const auto& e = map->second.at(name);
        return e.value + (e.important ? " !" : "") + (e.source.empty() ? "" : " ^" + e.source) +
               (e.universal ? " *" : "");
    }

    static HtmlNodePtr cascade(const std::string& markup, const std::string& global, const std::string& document)
    {
        css::globalStyleSheets.clear();
        if (!global.empty())
            css::globalStyleSheets.push_back(css::parse(global));
        auto root = htmltest::boundDocument(markup);
        css::applyStyleSheets(root, { css::parse(document) });
        return root;
    }
};

TEST_F(CssCascade, OverrideTable)
{
    struct Case
    {
        const char* global;
        const char* document;
        const char* expected; // the p's "styles" entry for x
    };
    const Case cases[] = {
        { "", "* { x: white } p { x: red }", "red" },
        { "", "p { x: red } * { x: white }", "red" },
        { "", "p { x: red !important } p { x: blue !important }", "red !" },
        { "", "p { x: red } p { x: blue }", "blue" },
        { "", "* { x: 1 !important } p { x: 2 }", "1 ! *" },
        { "", "* { x: 1 !important } p { x: 2 } p { x: 3 !important }", "3 !" },
        { "", "* { x: 1 } * { x: 2 }", "2 *" },
        { "", "* { x: 1 !important } * { x: 2 }", "1 ! *" },
        { "p { x: global }", "p { x: document }", "document" },
        { "p { x: global !important }", "p { x: document }", "global !" },
        { "p { x: global }", "* { x: document }", "global" },
        { "* { x: global }", "p { x: document }", "document" },
        { "", "p { x: a } p { x: b ; y: c } p { }", "b" },
    };
    for (const auto& c : cases) {
        const auto root = cascade("<p id=p></p>", c.global, c.document);
        EXPECT_EQ(entry(root, "p", "styles", "x"), c.expected) << c.global << " / " << c.document;
    }
}

TEST_F(CssCascade, InheritedValuesCarryTheirSource)
{
    const std::string markup = "<div id=d><p id=p><span id=s>t</span></p></div>";
    auto root = cascade(markup, "", "div { color: blue }");
    EXPECT_EQ(entry(root, "p", "styles", "color"), "blue ^html_d");
    EXPECT_EQ(entry(root, "s", "styles", "color"), "blue ^html_d");
    EXPECT_EQ(root->idIndex["d"].lock()->inheritedStyles["styles"]["color"], "blue");
    // The text node below the span is passed the value too.
    EXPECT_EQ(root->idIndex["s"].lock()->children[0]->getStyle("color"), "blue");

    root = cascade(markup, "", "div { color: blue } p { color: red }");
    EXPECT_EQ(entry(root, "p", "styles", "color"), "red");
    EXPECT_EQ(entry(root, "s", "styles", "color"), "red ^html_p");
    root = cascade(markup, "", "p { color: red } div { color: blue }");
    EXPECT_EQ(entry(root, "p", "styles", "color"), "red");
    EXPECT_EQ(entry(root, "s", "styles", "color"), "red ^html_p");
    root = cascade(markup, "", "* { color: white } div { color: blue }");
    EXPECT_EQ(entry(root, "p", "styles", "color"), "blue ^html_d");
    root = cascade(markup, "", "p { color: red !important } div { color: blue }");
    EXPECT_EQ(entry(root, "p", "styles", "color"), "red !");
    EXPECT_EQ(entry(root, "s", "styles", "color"), "red ^html_p");
    root = cascade(markup, "", "* { color: white }");
    EXPECT_EQ(entry(root, "s", "styles", "color"), "white *");
}

// A node given the same property by several rules passes down only the last
// value, and values set below stop it whichever rule came first.
TEST_F(CssCascade, RepeatedInheritedValuesSettleOnTheLastRule)
{
    struct Case
    {
        const char* document;
        const char* p;
        const char* s;
        const char* recordedOnP; // the p's inherited record for color
    };
    const Case cases[] = {
        { "div { color: blue } div { color: green }", "green ^html_d", "green ^html_d", "green" },
        { "div { color: blue } p { color: red } div { color: green }", "red", "red ^html_p", "red" },
        { "p { color: red } div { color: blue } p { color: pink }", "pink", "pink ^html_p", "pink" },
        { "div { color: blue } * { color: white }", "blue ^html_d", "blue ^html_d", "blue" },
        { "div { color: blue } p { color: red !important } div { color: green }", "red !", "red ^html_p", "red" },
        { "div { color: blue } span { color: red } div { color: green }", "green ^html_d", "red", "green" },
    };
    const std::string markup = "<div id=d><p id=p><span id=s>t</span></p></div>";
    for (const auto& c : cases) {
        const auto root = cascade(markup, "", c.document);
        EXPECT_EQ(entry(root, "p", "styles", "color"), c.p) << c.document;
        EXPECT_EQ(entry(root, "s", "styles", "color"), c.s) << c.document;
        EXPECT_EQ(root->idIndex["p"].lock()->inheritedStyles["styles"]["color"], c.recordedOnP) << c.document;
    }
}

TEST_F(CssCascade, OnlyInheritablePropertiesDescend)
{
    const auto root = cascade("<div id=d><p id=p></p></div>", "", "div { margin: 0; *color: red; --font: x }");
    EXPECT_EQ(entry(root, "p", "styles", "margin"), "-");
    EXPECT_EQ(entry(root, "p", "styles", "*color"), "red ^html_d");
    EXPECT_EQ(entry(root, "p", "styles", "font"), "x ^html_d");
    EXPECT_TRUE(css::isInheritedProperty("*white-space"));
    EXPECT_FALSE(css::isInheritedProperty("**color"));
    EXPECT_FALSE(css::isInheritedProperty("margin"));
}

TEST_F(CssCascade, StateConditionsChooseTheKey)
{
    auto root = cascade("<ul><li id=l><span id=s></span></li></ul>", "", "li:hover { color: red }");
    EXPECT_EQ(entry(root, "l", "$hover", "color"), "red");
    EXPECT_EQ(entry(root, "s", "$hover", "color"), "red ^html_l");
    EXPECT_EQ(entry(root, "l", "styles", "color"), "-");

    root = cascade("<a id=a></a><b id=b></b>", "", "a:hover, b { x: 1 } a:hover:focus { y: 2 } a:not(:focus) { z: 3 }");
    EXPECT_EQ(entry(root, "a", "$hover", "x"), "1");
    EXPECT_EQ(entry(root, "b", "$hover", "x"), "1");
    EXPECT_EQ(entry(root, "b", "styles", "x"), "-");
    EXPECT_EQ(entry(root, "a", "$hover", "y"), "2");
    EXPECT_EQ(entry(root, "a", "$focus", "y"), "2");
    EXPECT_EQ(entry(root, "a", "$!focus", "z"), "3");
}

TEST_F(CssCascade, UnboundAndStyledNodesAreLeftAlone)
{
    const auto root = htmltest::boundDocument("<p id=a nowidget></p><p id=b></p><p id=c></p>");
    root->idIndex["b"].lock()->styleApplied = true;
    css::applyStyleSheets(root, { css::parse("p { color: red }") });
    EXPECT_TRUE(root->idIndex["a"].lock()->stateStyles.empty());
    EXPECT_TRUE(root->idIndex["b"].lock()->stateStyles.empty());
    EXPECT_EQ(root->idIndex["c"].lock()->getStyle("color"), "red");
}

TEST_F(CssCascade, InlineStyleIsReadFirst)
{
    const auto root = cascade("<p id=p></p>", "", "p { color: red; width: 1px }");
    const auto p = root->idIndex["p"].lock();
    parseInlineStyle("color: green", p->inlineStyle);
    EXPECT_EQ(p->getStyle("color"), "green");
    EXPECT_EQ(p->getStyle("width"), "1px");
    EXPECT_EQ(p->getStyle("height"), "");
}

TEST_F(CssCascade, HostValuesReachTheDocumentBelowItsRules)
{
    const auto host = std::make_shared<HtmlNode>();
    host->tag = "div";
    htmltest::bindWidget(*host, "html_host");
    host->inheritedStyles["styles"]["color"] = "green";
    host->inheritedStyles["$hover"]["font"] = "big";
    const auto root = htmltest::boundDocument("<html><p id=p><b id=b></b></p><i id=i class=own></i></html>");
    const auto html = root->children[0];
    root->idIndex["i"].lock()->stateStyles["styles"]["color"] = { "own", "", false, false };
    css::inheritFromHost(*host, *html);
    EXPECT_EQ(entry(root, "p", "styles", "color"), "green ^html_host");
    EXPECT_EQ(entry(root, "b", "styles", "color"), "green ^html_host");
    EXPECT_EQ(entry(root, "b", "$hover", "font"), "big ^html_host");
    EXPECT_EQ(entry(root, "i", "styles", "color"), "own");
    EXPECT_EQ(root->idIndex["p"].lock()->inheritedStyles["styles"]["color"], "green");
    css::applyStyleSheets(root, { css::parse("p { color: red }") });
    EXPECT_EQ(entry(root, "p", "styles", "color"), "red");
    EXPECT_EQ(entry(root, "b", "styles", "color"), "red ^html_p");
}

}
