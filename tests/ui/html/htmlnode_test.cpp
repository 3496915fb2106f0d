#include "html_test_support.h"

#include "ui/html/htmlparser.h"

#include <gtest/gtest.h>

namespace {

TEST(HtmlNode, AttributeNamesFoldAToZOnly)
{
    HtmlNode node;
    node.setAttr("Data-X", "1");
    node.setAttr("\xC3\x89T\xC3\x89", "2");
    EXPECT_EQ(node.getAttr("DATA-x"), "1");
    EXPECT_TRUE(node.hasAttr("data-X"));
    EXPECT_EQ(node.getAttr("\xC3\x89t\xC3\x89"), "2");
    EXPECT_EQ(node.getAttr("missing"), "");
    EXPECT_FALSE(node.hasAttr("missing"));
    node.setAttr("DATA-X", "3");
    EXPECT_EQ(node.attributes.size(), 2u);
    EXPECT_EQ(node.getAttr("data-x"), "3");
    EXPECT_TRUE(node.removeAttr("DaTa-X"));
    EXPECT_FALSE(node.removeAttr("data-x"));
    EXPECT_TRUE(node.classes.empty());
}

TEST(HtmlNode, TextContentJoinsOwnTextAndChildren)
{
    const auto root = parseHtml("<p>Hello <b>World</b><!--c--></p><title>t<i>i</i></title>");
    const auto p = root->children[0];
    EXPECT_EQ(p->textContent(), "Hello World");
    EXPECT_EQ(p->children[2]->textContent(), "");
    EXPECT_EQ(root->children[1]->textContent(), "ti");
    EXPECT_EQ(parseHtml("a{{ x }}b")->textContent(), "axb");
}

TEST(HtmlNode, GetStyleReadsInlineThenStylesThenOtherStates)
{
    HtmlNode node;
    node.stateStyles["$hover"]["color"].value = "hover";
    node.stateStyles["$active"]["width"].value = "1px";
    node.stateStyles["$hover"]["width"].value = "2px";
    node.stateStyles["styles"]["color"].value = "styled";
    EXPECT_EQ(node.getStyle("color"), "styled");
    EXPECT_EQ(node.getStyle("width"), "1px"); // byte order after "styles"
    node.inlineStyle["color"] = "inline";
    EXPECT_EQ(node.getStyle("color"), "inline");
    EXPECT_EQ(node.getStyle("margin"), "");
}

TEST(HtmlNode, FindStyleGivesTheStoredValueInShortAndLongMaps)
{
    HtmlNode node;
    node.stateStyles["styles"]["width"].value = "";
    EXPECT_EQ(node.findStyle("width"), &node.stateStyles["styles"]["width"].value);
    EXPECT_EQ(node.findStyle("widt"), nullptr);
    EXPECT_EQ(node.findStyle("widths"), nullptr);
    EXPECT_EQ(node.findStyle(""), nullptr);
    // Enough properties for the sorted search; keys that share a first
    // letter and a length must still be told apart.
    for (int i = 0; i < 30; ++i)
        node.stateStyles["$hover"]["p" + std::to_string(i)].value = std::to_string(i);
    node.inlineStyle["pad"] = "inline";
    for (int i = 0; i < 30; ++i) {
        const std::string* value = node.findStyle("p" + std::to_string(i));
        ASSERT_NE(value, nullptr) << i;
        EXPECT_EQ(*value, std::to_string(i));
    }
    EXPECT_EQ(node.findStyle("p30"), nullptr);
    EXPECT_EQ(*node.findStyle("pad"), "inline");
    EXPECT_EQ(node.getStyle("p7"), "7");
}

TEST(HtmlNode, ParseInlineStyle)
{
    const std::pair<std::string, HtmlValueMap> cases[] = {
        { "color: red; ; width:10px", { { "color", "red" }, { "width", "10px" } } },
        { "background: url(a:b)", { { "background", "url(a:b)" } } },
        { "a:1;a:2", { { "a", "2" } } },
        { "nocolon; :x; y: ;  \t z \n:\tq  ", { { "z", "q" } } },
        { "", {} },
    };
    for (const auto& [text, expected] : cases) {
        HtmlValueMap out;
        parseInlineStyle(text, out);
        EXPECT_EQ(out, expected) << text;
    }
}

TEST(HtmlNode, IdIndexNamesTheLastAndUnindexingKeepsOthers)
{
    const auto root = parseHtml("<a id=x></a><b id=x></b>");
    const auto a = root->children[0];
    const auto b = root->children[1];
    EXPECT_EQ(root->idIndex["x"].lock(), b);
    HtmlNode::unindexSubtree(a, a);
    EXPECT_EQ(root->idIndex["x"].lock(), b);
    EXPECT_TRUE(root->tagIndex["a"].empty());
    HtmlNode::unindexSubtree(b, b);
    EXPECT_FALSE(root->idIndex.contains("x"));
}

TEST(HtmlNode, ExpiredEntriesAreSkippedAndDropped)
{
    const auto root = parseHtml("<p class=c></p><p class=c></p>");
    const auto second = root->children[1];
    root->children.erase(root->children.begin()); // dies without being unindexed
    second->previousSibling.reset();
    ASSERT_EQ(root->tagIndex["p"].size(), 2u);
    EXPECT_TRUE(root->tagIndex["p"][0].expired());
    EXPECT_EQ(htmltest::checkTree(root), "");
    HtmlNode::unindexSubtree(second, second);
    EXPECT_TRUE(root->tagIndex["p"].empty());
    EXPECT_TRUE(root->classIndex["c"].empty());
}

TEST(HtmlNode, ReindexRebuildsFromThisNode)
{
    const auto root = parseHtml("<div id=d class=k><p></p></div>");
    const auto div = root->children[0];
    div->reindex();
    EXPECT_EQ(div->idIndex["d"].lock(), div);
    EXPECT_EQ(div->tagIndex["div"].size(), 1u);
    EXPECT_EQ(div->tagIndex["p"].size(), 1u);
    root->reindex();
    EXPECT_FALSE(root->tagIndex.contains("root"));
    EXPECT_EQ(htmltest::checkTree(root), "");
}

TEST(HtmlNode, InvalidateIndexCachesResetsChildren)
{
    const auto root = parseHtml("<a></a><b></b>");
    for (const auto& child : root->children)
        child->elementIndex = child->typeIndex = 7;
    root->invalidateIndexCaches();
    for (const auto& child : root->children) {
        EXPECT_EQ(child->elementIndex, -1);
        EXPECT_EQ(child->typeIndex, -1);
    }
}

TEST(HtmlNode, GetRootAndIsWithin)
{
    const auto root = parseHtml("<div><p><b></b></p></div><i></i>");
    const auto b = root->children[0]->children[0]->children[0];
    EXPECT_EQ(b->getRoot(), root);
    EXPECT_TRUE(b->isWithin(root.get()));
    EXPECT_TRUE(b->isWithin(b.get()));
    EXPECT_FALSE(b->isWithin(root->children[1].get()));
    EXPECT_FALSE(root->isWithin(b.get()));

    auto child = std::make_shared<HtmlNode>();
    {
        auto parent = std::make_shared<HtmlNode>();
        child->parent = parent;
        EXPECT_EQ(child->getRoot(), parent);
    }
    EXPECT_EQ(child->getRoot(), child);

    HtmlNode loose;
    EXPECT_THROW(loose.getRoot(), std::bad_weak_ptr);
}

TEST(HtmlNode, FreshNodeDefaults)
{
    HtmlNode node;
    EXPECT_EQ(node.type, HtmlNodeType::Element);
    EXPECT_EQ(node.elementIndex, -1);
    EXPECT_EQ(node.typeIndex, -1);
    EXPECT_FALSE(node.hovered || node.focused || node.active || node.isExpression || node.styleApplied);
    EXPECT_FALSE(node.widget);
}

}
