#include "html_test_support.h"

#include "ui/html/csscascade.h"
#include "ui/html/cssmatcher.h"
#include "ui/html/htmlparser.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

using htmltest::checkTree;
using htmltest::byId;
using htmltest::dumpTree;

TEST(HtmlWrite, ToHtml)
{
    auto div = std::make_shared<HtmlNode>();
    div->tag = "div";
    div->setAttr("class", "box");
    EXPECT_EQ(div->toHtml(true), "<div class=\"box\" />");
    auto hello = std::make_shared<HtmlNode>();
    hello->type = HtmlNodeType::Text;
    hello->text = "hello";
    div->appendChild(hello);
    EXPECT_EQ(div->toHtml(true), "<div class=\"box\">hello</div>");
    EXPECT_EQ(div->toHtml(false), "<div class=\"box\"></div>");
    EXPECT_EQ(div->innerHTML(), "hello");
    EXPECT_EQ(hello->innerHTML(), "hello");

    const std::pair<std::string, std::string> cases[] = {
        { "<input disabled>", "<input disabled />" },
        { "<p>Hello {{ name }}!<!-- c --></p>", "<p>Hello {{name}}!<!-- c --></p>" },
        { "<!DOCTYPE html><p>a</p>", "<!DOCTYPE html><p>a</p>" },
        { "<style>a > b {}</style>", "<style>a > b {}</style>" },
        { "<title>x<b>c</b></title>", "<title><b>c</b>x</title>" },
        { "<p>1 &lt; 2 &amp;&amp; 3 &gt; 2</p>", "<p>1 &lt; 2 &amp;&amp; 3 &gt; 2</p>" },
        { "<a title='say \"hi\" & go'>x</a>", "<a title=\"say &quot;hi&quot; &amp; go\">x</a>" },
        { "<script>if (a < b && c) {}</script>", "<script>if (a < b && c) {}</script>" },
        { "<textarea>1 &lt; 2</textarea>", "<textarea>1 &lt; 2</textarea>" },
        { "{{ a &lt; b }}", "{{a &lt; b}}" },
    };
    for (const auto& [markup, html] : cases)
        EXPECT_EQ(parseHtml(markup)->toHtml(true), html) << markup;

    const auto p = parseHtml("<p>a<b>b</b></p>")->children[0];
    EXPECT_EQ(p->innerHTML(), "a<b>b</b>");
    EXPECT_EQ(p->outerHTML(), "<p>a<b>b</b></p>");
}

TEST(HtmlWrite, TreesSurviveAWriteAndARead)
{
    const std::string cases[] = {
        "<p>1 &lt; 2</p>",
        "<a title='say \"hi\"' data-x=\"it's\">x</a>",
        "<p>&amp;lt; &#60;b&#62;</p>",
        "<textarea>a &lt;b&gt;</textarea><option>&amp;</option>",
        "<script>a<b</script><style>p>q{}</style>",
        "{{ a &lt; b }} and {{ c }}",
        "<ul><li *for='i in list' (click)=\"go(&quot;x&quot;)\">&lt;b&gt;{{ i }}</li></ul>",
        "<div id=a class='x y'><p>t<br>u<img src=x></p><!--c--></div>",
        "a&nbsp;b",
    };
    for (const auto& markup : cases) {
        const auto first = parseHtml(markup);
        const auto second = parseHtml(first->toHtml(true));
        EXPECT_EQ(dumpTree(second), dumpTree(first)) << markup << "\n" << first->toHtml(true);
    }
}

struct EditCase
{
    const char* name;
    std::string markup;
    std::function<void(const HtmlNodePtr& root)> edit;
    std::string dump;
};

HtmlNodePtr makeElement(const std::string& tag, const std::string& id)
{
    auto node = std::make_shared<HtmlNode>();
    node->tag = tag;
    node->setAttr("id", id);
    return node;
}

TEST(HtmlEdit, EditTable)
{
    const EditCase cases[] = {
        { "AppendLastChildKeepsOrder", "<a id=1></a><a id=2></a>",
          [](const HtmlNodePtr& r) { r->appendChild(r->children[1]); }, "<a id=\"1\">\n<a id=\"2\">\n" },
        { "AppendFirstOfThreeMovesIt", "<a id=1></a><a id=2></a><a id=3></a>",
          [](const HtmlNodePtr& r) { r->appendChild(r->children[0]); }, "<a id=\"2\">\n<a id=\"3\">\n<a id=\"1\">\n" },
        { "InsertPastTheEndAppends", "<a id=1></a>",
          [](const HtmlNodePtr& r) { r->insertChild(makeElement("b", "n"), 99); }, "<a id=\"1\">\n<b id=\"n\">\n" },
        { "InsertCountsPositionsWithoutTheChild", "<a id=1></a><a id=2></a><a id=3></a>",
          [](const HtmlNodePtr& r) { r->insertChild(r->children[0], 2); }, "<a id=\"2\">\n<a id=\"3\">\n<a id=\"1\">\n" },
        { "Prepend", "<a id=1></a>", [](const HtmlNodePtr& r) { r->prependChild(makeElement("b", "n")); },
          "<b id=\"n\">\n<a id=\"1\">\n" },
        { "MoveIntoAnotherParent", "<a id=1><b id=2></b></a><c id=3></c>",
          [](const HtmlNodePtr& r) { r->children[1]->appendChild(byId(r, "2")); },
          "<a id=\"1\">\n<c id=\"3\">\n  <b id=\"2\">\n" },
        { "RemoveChild", "<a id=1><b id=x class=k></b></a><c id=x></c>",
          [](const HtmlNodePtr& r) { r->children[0]->removeChild(r->children[0]->children[0]); },
          "<a id=\"1\">\n<c id=\"x\">\n" },
        { "RemoveNonChildDoesNothing", "<a id=1><b id=2></b></a>",
          [](const HtmlNodePtr& r) { r->removeChild(byId(r, "2")); r->removeChild(nullptr); },
          "<a id=\"1\">\n  <b id=\"2\">\n" },
        { "InsertIntoOwnDescendantDoesNothing", "<a id=1><b id=2></b></a>",
          [](const HtmlNodePtr& r) { byId(r, "2")->appendChild(r->children[0]); r->children[0]->appendChild(r); },
          "<a id=\"1\">\n  <b id=\"2\">\n" },
        { "DetachAndClear", "<a id=1><b id=2></b><c id=3></c></a><d id=4><e id=5></e></d>",
          [](const HtmlNodePtr& r) { byId(r, "2")->detach(); byId(r, "4")->clearChildren(); },
          "<a id=\"1\">\n  <c id=\"3\">\n<d id=\"4\">\n" },
        { "InnerHtmlOfTextareaIsText", "<textarea id=t><b>x</b></textarea>",
          [](const HtmlNodePtr& r) { r->children[0]->setInnerHTML("a<b>"); }, "<textarea id=\"t\"> text=\"a<b>\"\n" },
        { "InnerHtmlDropsScripts", "<div id=d>old</div>",
          [](const HtmlNodePtr& r) { r->children[0]->setInnerHTML("<script>x()</script><p id=p>new</p>"); },
          "<div id=\"d\">\n  <p id=\"p\">\n    \"new\"\n" },
        { "InnerHtmlOfMalformedMarkup", "<div id=d></div>",
          [](const HtmlNodePtr& r) { r->children[0]->setInnerHTML("<li id=a>1<li id=b>2</ul>x"); },
          "<div id=\"d\">\n  <li id=\"a\">\n    \"1\"\n  <li id=\"b\">\n    \"2\"\n" },
        { "OuterHtmlReplacesInPlace", "<a id=1></a><b id=2></b><c id=3></c>",
          [](const HtmlNodePtr& r) { r->children[1]->setOuterHTML("<i id=4></i>t<u id=5></u>"); },
          "<a id=\"1\">\n<i id=\"4\">\n\"t\"\n<u id=\"5\">\n<c id=\"3\">\n" },
        { "OuterHtmlEmptyRemoves", "<a id=1></a><b id=2></b>",
          [](const HtmlNodePtr& r) { r->children[1]->setOuterHTML(""); }, "<a id=\"1\">\n" },
        { "OuterHtmlWithoutParentSetsInner", "<a id=1></a>",
          [](const HtmlNodePtr& r) { r->setOuterHTML("<b id=2></b>"); }, "<b id=\"2\">\n" },
    };
    for (const auto& c : cases) {
        const auto root = parseHtml(c.markup);
        c.edit(root);
        EXPECT_EQ(dumpTree(root), c.dump) << c.name;
        EXPECT_EQ(checkTree(root), "") << c.name;
    }
}

TEST(HtmlEdit, RemovedSubtreeLeavesTheIndexes)
{
    const auto root = parseHtml("<a id=1><b id=x class=k><i class=k></i></b></a><c id=x class=k></c>");
    const auto b = byId(root, "x");
    ASSERT_EQ(b->tag, "c");
    const auto a = root->children[0];
    a->removeChild(a->children[0]);
    EXPECT_EQ(byId(root, "x")->tag, "c");
    EXPECT_EQ(root->querySelectorAll(".k").size(), 1u);
    EXPECT_TRUE(root->querySelectorAll("b, i").empty());
    EXPECT_EQ(checkTree(root), "");
}

TEST(HtmlEdit, MovesBetweenDocumentsUpdateBothIndexes)
{
    const auto one = parseHtml("<div id=a class=k><p id=b></p></div>");
    const auto two = parseHtml("<ul id=c></ul>");
    const auto div = one->children[0];
    two->children[0]->appendChild(div);
    EXPECT_EQ(checkTree(one), "");
    EXPECT_EQ(checkTree(two), "");
    EXPECT_EQ(byId(two, "b"), div->children[0]);
    EXPECT_TRUE(one->querySelectorAll("p").empty());
    // Moving within a document adds no second entry.
    two->appendChild(div);
    two->appendChild(div);
    EXPECT_EQ(two->tagIndex["p"].size(), 1u);
    EXPECT_EQ(checkTree(two), "");
}

TEST(HtmlEdit, CloneIsADocumentOfItsOwn)
{
    const auto root = parseHtml("<div id=a class=k><p id=b>t{{e}}</p></div>");
    const auto div = root->children[0];
    htmltest::bindWidget(*div, "html_1");
    div->styleApplied = true;
    div->hovered = true;
    div->stateStyles["styles"]["color"].value = "red";
    const auto copy = div->clone(true);
    EXPECT_EQ(dumpTree(root->children[0]->clone(true)->clone(false)), dumpTree(copy->clone(false)));
    EXPECT_FALSE(copy->widget);
    EXPECT_FALSE(copy->styleApplied);
    EXPECT_TRUE(copy->hovered);
    EXPECT_EQ(copy->getStyle("color"), "red");
    EXPECT_FALSE(copy->parent.lock());
    EXPECT_EQ(copy->idIndex["a"].lock(), copy);
    EXPECT_EQ(copy->idIndex["b"].lock(), copy->children[0]);
    EXPECT_EQ(copy->children[0]->children[1]->text, "e");
    EXPECT_TRUE(copy->children[0]->children[1]->isExpression);
    EXPECT_EQ(checkTree(copy), "");
    EXPECT_TRUE(root->clone(false)->children.empty());
    EXPECT_FALSE(root->clone(true)->tagIndex.contains("root"));
}

TEST(HtmlEdit, NthChildAfterADetachAndAReinsert)
{
    const auto root = parseHtml("<ul><li id=a></li><li id=b></li><li id=c></li></ul>");
    const auto ul = root->children[0];
    const auto a = byId(root, "a");
    const auto c = byId(root, "c");
    const auto second = css::compileSelector("li:nth-child(2)");
    EXPECT_TRUE(css::matches(byId(root, "b").get(), *second));
    a->detach();
    EXPECT_TRUE(css::matches(c.get(), *second));
    ul->prependChild(a);
    EXPECT_FALSE(css::matches(c.get(), *second));
    EXPECT_TRUE(css::matches(byId(root, "b").get(), *second));
    EXPECT_TRUE(css::matches(c.get(), *css::compileSelector("li:last-child:nth-of-type(3)")));
    EXPECT_TRUE(css::matches(a.get(), *css::compileSelector("li:first-child:nth-child(1)")));
    EXPECT_EQ(checkTree(root), "");
}

TEST(HtmlEdit, EveryInsertionIntoABoundNodeAssignsAnHtmlId)
{
    const auto root = parseHtml("<div id=d></div>");
    const auto div = root->children[0];
    const auto widget = htmltest::bindWidget(*div, "");
    div->appendChild(makeElement("a", "1"));
    EXPECT_EQ(widget->assignments, 1);
    const std::string first = widget->htmlId;
    div->prependChild(makeElement("b", "2"));
    EXPECT_EQ(widget->assignments, 2);
    EXPECT_NE(widget->htmlId, first);
    div->setInnerHTML("<i></i>t<u></u>");
    EXPECT_EQ(widget->assignments, 5);
    div->appendChild(div); // refused: no cycle, no assignment
    EXPECT_EQ(widget->assignments, 5);
}

TEST(HtmlEdit, RandomEditsKeepTheTreesSound)
{
    static const char* fragments[] = {
        "<p id=a class=x>t</p>", "<div id=b><span class='x y'>s</span></div>", "<li id=a>1<li>2", "text &amp; {{e}}",
        "<script>s</script><b id=c></b>", "", "<textarea>a<b></textarea>", "<i class=x id=d><!--c--></i>",
        "<ul><li class=y>1</ul></b>x",
    };
    std::mt19937 rng(4401);
    const HtmlNodePtr docs[] = { parseHtml(fragments[1]), parseHtml(fragments[0]) };
    std::vector<HtmlNodePtr> loose;
    auto collect = [&] {
        std::vector<HtmlNodePtr> nodes;
        for (const auto& doc : docs) {
            std::vector<HtmlNodePtr> stack{ doc };
            while (!stack.empty()) {
                auto node = stack.back();
                stack.pop_back();
                nodes.push_back(node);
                for (const auto& child : node->children)
                    stack.push_back(child);
            }
        }
        return nodes;
    };
    for (int step = 0; step < 10000; ++step) {
        auto nodes = collect();
        auto pick = [&](const std::vector<HtmlNodePtr>& from) { return from[rng() % from.size()]; };
        HtmlNodePtr target = pick(nodes);
        HtmlNodePtr other = !loose.empty() && rng() % 3 == 0 ? pick(loose) : pick(nodes);
        if (other == docs[0] || other == docs[1])
            other = other->clone(true); // the documents themselves stay roots
        const bool shrink = nodes.size() > 250;
        const char* fragment = fragments[rng() % std::size(fragments)];
        switch (shrink ? 3 + rng() % 2 : rng() % 9) {
            case 0: target->appendChild(other); break;
            case 1: target->insertChild(other, rng() % 4); break;
            case 2: target->prependChild(other); break;
            case 3:
                if (!target->children.empty()) {
                    const auto child = pick(target->children);
                    target->removeChild(child);
                    loose.push_back(child);
                }
                break;
            case 4:
                target->detach();
                loose.push_back(target);
                break;
            case 5: target->appendChild(other->clone(rng() % 2 == 0)); break;
            case 6: target->setInnerHTML(fragment); break;
            case 7: target->setOuterHTML(fragment); break;
            default: loose.push_back(other->clone(true)); break;
        }
        if (loose.size() > 40)
            loose.erase(loose.begin(), loose.begin() + 20);
        for (const auto& doc : docs)
            ASSERT_EQ(checkTree(doc), "") << "step " << step;
    }
}

TEST(HtmlEditBadInput, MalformedMarkupGivesWhatTheParserGives)
{
    const std::string inputs[] = { "<!-- x", "<a b='", "</div></div>", "<script>", "&#x110000;<", "<<<" };
    for (const auto& input : inputs) {
        const auto root = parseHtml("<div id=d></div><p id=p></p>");
        byId(root, "d")->setInnerHTML(input);
        byId(root, "p")->setOuterHTML(input);
        EXPECT_EQ(checkTree(root), "") << input;
    }
}

TEST(HtmlEditBadInput, DeepTreesAreWrittenClonedAndInherited)
{
    constexpr int depth = 100000;
    std::string markup;
    for (int i = 0; i < depth; ++i)
        markup += "<b>";
    auto root = parseHtml(markup + "x");
    const std::string html = root->toHtml(true);
    EXPECT_EQ(html.size(), size_t(depth) * 7 + 1);
    auto copy = root->clone(true);
    EXPECT_EQ(copy->tagIndex["b"].size(), size_t(depth));
    css::propagateInherited(*root, "styles", "color", "red", "html_1");
    HtmlNode* leaf = root.get();
    while (!leaf->children.empty())
        leaf = leaf->children.front().get();
    EXPECT_EQ(leaf->getStyle("color"), "red");
    EXPECT_EQ(copy->textContent(), "x");
    root.reset();
    copy.reset();
}

}
