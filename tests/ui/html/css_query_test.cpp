#include "html_test_support.h"

#include "resources/vfs_session.h"
#include "ui/html/cssmatcher.h"
#include "ui/html/cssquery.h"
#include "ui/html/globalstylesheets.h"
#include "ui/html/htmlparser.h"

#include "app/stdext/exception.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace {

using htmltest::byId;

std::string ids(const std::vector<HtmlNodePtr>& nodes)
{
    std::string out;
    for (const auto& node : nodes)
        out += (out.empty() ? "" : " ") + (node->isText() ? "'" + node->text + "'" : node->getAttr("id"));
    return out;
}

TEST(CssQuery, ResultsFollowCandidateOrder)
{
    const auto root = parseHtml(R"(<div id=d1><p id=p1 class="a b"></p><div id=d2><p id=p2 class=a></p></div></div>
<p id=p3 class=b></p><i id=x></i><b id=x></b>
<form id=f><input id=c1 type=checkbox><input id=c2 type=checkbox></form>)");
    const auto d1 = byId(root, "d1");
    const std::pair<const char*, const char*> cases[] = {
        { "div, p", "d1 d2 p1 p2 p3" },
        { "p, div", "p1 p2 p3 d1 d2" },
        { "p, .a, #p1", "p1 p2 p3" },
        { "#x", "x" },
        { ".a.b", "p1" },
        { ".b", "p1 p3" },
        { "p.b", "p1 p3" },
        { "[type=checkbox]", "c2 c1" },
        { "div *", "d2 p2 p1" },
        { "*", "f c2 c1 x x p3 d1 d2 p2 p1" },
        { "", "" },
        { ",,", "" },
    };
    for (const auto& [selector, expected] : cases)
        EXPECT_EQ(ids(root->querySelectorAll(selector)), expected) << selector;
    EXPECT_EQ(byId(root, "x")->tag, "b");
    EXPECT_EQ(ids({ root->querySelector("[type=checkbox]") }), "c2");
    EXPECT_EQ(root->querySelector("div, p"), d1);
    EXPECT_EQ(root->querySelector("nothing"), nullptr);
    EXPECT_EQ(css::queryScope(), nullptr);
}

TEST(CssQuery, ScopeAndStartingNode)
{
    const auto root = parseHtml("<p id=a><p id=b></p></p><div id=s><div id=c1><div id=g></div></div><div id=c2></div></div>");
    const auto s = byId(root, "s");
    EXPECT_EQ(ids(s->querySelectorAll(":scope > div")), "c1 c2");
    EXPECT_EQ(ids(s->querySelectorAll(":scope")), "");
    EXPECT_EQ(ids(s->querySelectorAll("div")), "c1 g c2");
    EXPECT_EQ(ids(s->querySelectorAll("*")), "c2 c1 g");
    // A p closes a p, so a has no p below it; the starting node is never a result.
    EXPECT_EQ(ids(byId(root, "a")->querySelectorAll("p")), "");
    EXPECT_EQ(ids(byId(root, "g")->querySelectorAll("#c1")), "");
}

TEST(CssQuery, NodeKeywordsReturnTextNodes)
{
    const auto root = parseHtml("<p id=a>x<b id=b>y</b></p><p id=c>z</p>");
    EXPECT_EQ(ids(root->querySelectorAll(":nodes")), "c 'z' a b 'y' 'x'");
    EXPECT_EQ(ids(root->querySelectorAll("p:nodes")), "c a");
    EXPECT_EQ(ids(byId(root, "a")->querySelectorAll("*:node-all")), "b 'y' 'x'");
}

TEST(CssQuery, QueryScopeIsClearedWhenAQueryThrows)
{
    HtmlNode loose;
    EXPECT_THROW(loose.querySelectorAll("p"), std::bad_weak_ptr);
    EXPECT_EQ(css::queryScope(), nullptr);
    const auto root = parseHtml("<p></p>");
    {
        const css::QueryScope outer(root.get());
        (void)root->querySelectorAll("p");
        EXPECT_EQ(css::queryScope(), root.get());
    }
    EXPECT_EQ(css::queryScope(), nullptr);
}

TEST(CssQuery, SplitSelectorList)
{
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        { "a, b", { "a", " b" } },
        { "a,,b", { "a", "b" } },
        { ":is(a,b),[x=',']", { ":is(a,b)", "[x=',']" } },
        { "a[x=\"1,2\"]", { "a[x=\"1,2\"]" } },
        { "'a,b'", { "'a", "b'" } },
        { "a), b", { "a), b" } },
        { "", {} },
        { ",", {} },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(css::splitSelectorList(text), expected) << text;
}

TEST(CssQuery, CandidatesComeFromTheIndexes)
{
    const auto root = parseHtml("<div id=d class=k><p id=p class=k></p><span id=s></span>t</div><p id=q></p>");
    auto candidates = [&](const HtmlNodePtr& start, const std::string& selector) {
        std::vector<HtmlNodePtr> out;
        css::collectCandidates(start, *css::compileSelector(selector), out);
        return ids(out);
    };
    const std::pair<const char*, const char*> cases[] = {
        { "p#missing", "" },
        { "#s", "s" },
        { "span.k", "" },
        { "p.k", "p" },
        { "p.none", "p q" },
        { "span", "s" },
        { "em", "q d s p" },
        { "*", "q d s p" },
        { "[id]", "q d s p" },
        { ":nodes", "q d 't' s p" },
    };
    for (const auto& [selector, expected] : cases)
        EXPECT_EQ(candidates(root, selector), expected) << selector;
    // Outside a query no scope filters; inside one, index hits outside the scope go.
    const auto d = byId(root, "d");
    const css::QueryScope scope(d.get());
    EXPECT_EQ(candidates(d, "p"), "p");
    EXPECT_EQ(candidates(d, "#q"), "");
}

TEST(CssQuery, DetachingAnOnlyChild)
{
    const auto root = parseHtml("<ul><li>x</li></ul>");
    const auto ul = root->children[0];
    const auto li = ul->children[0];
    ul->elementIndex = 4;
    root->elementIndex = 2;
    li->detachFromParent();
    EXPECT_TRUE(ul->children.empty());
    EXPECT_FALSE(li->parent.lock() || li->previousSibling.lock() || li->nextSibling.lock());
    EXPECT_EQ(ul->elementIndex, -1);
    EXPECT_EQ(root->elementIndex, -1);
    li->detachFromParent();
    EXPECT_EQ(li->textContent(), "x");
}

// A random tree of elements with unique ids and a few classes, attributes and texts.
HtmlNodePtr randomTree(std::mt19937& rng, int nodes)
{
    static const char* tags[] = { "div", "p", "span", "li" };
    static const char* classes[] = { "", "a", "b", "a b", "b a c" };
    std::string markup;
    int open = 0;
    for (int i = 0; i < nodes; ++i) {
        const int action = int(rng() % 6);
        if (action == 0 && open > 0) {
            markup += "</x>";
            open = 0;
        } else if (action == 1)
            markup += "t" + std::to_string(i);
        else {
            markup += std::string("<") + tags[rng() % 4] + " id=n" + std::to_string(i) + " class='" +
                      classes[rng() % 5] + "'" + (rng() % 3 == 0 ? " data-k=v" : "") + ">";
            ++open;
        }
    }
    return parseHtml(markup);
}

TEST(CssQuery, QueriesAgreeWithAPlainWalk)
{
    static const char* selectors[] = {
        "div", "p", ".a", ".b.a", "p.a", "span.c", "#n3", "div#n5", "*", "[data-k]", "div > p", "div p",
        "li + p", "span ~ .b", ":nth-child(2n)", "p:first-child", ".a:not(span)", ":is(p, li)", "div:has(.c)",
        ":nodes", ":scope > *", "li:last-of-type", ":empty", "div, .a, p", ".c, #n1", "x", "p:nodes",
    };
    std::mt19937 rng(20261216);
    for (int round = 0; round < 200; ++round) {
        const auto root = randomTree(rng, 12 + int(rng() % 30));
        std::vector<HtmlNodePtr> all;
        std::vector<HtmlNode*> stack{ root.get() };
        while (!stack.empty()) {
            HtmlNode* node = stack.back();
            stack.pop_back();
            all.push_back(node->shared_from_this());
            for (const auto& child : node->children)
                stack.push_back(child.get());
        }
        const HtmlNodePtr start = all[rng() % all.size()];
        for (const char* selector : selectors) {
            std::set<HtmlNode*> expected;
            {
                const css::QueryScope scope(start.get());
                for (const auto& part : css::splitSelectorList(selector))
                    for (const auto& node : all)
                        if (node != start && node->isWithin(start.get()) &&
                            css::matches(node.get(), *css::compileSelector(part)))
                            expected.insert(node.get());
            }
            std::set<HtmlNode*> found;
            const auto result = start->querySelectorAll(selector);
            for (const auto& node : result)
                found.insert(node.get());
            EXPECT_EQ(found.size(), result.size()) << selector;
            EXPECT_EQ(found, expected) << selector << " in round " << round;
        }
    }
}

TEST(CssQueryBadInput, HugeAndBrokenSelectorListsGiveNoMatch)
{
    const auto root = parseHtml("<div id=a><p id=b></p></div>");
    std::string list;
    for (int i = 0; i < 10000; ++i)
        list += ".c" + std::to_string(i) + ",";
    EXPECT_EQ(ids(root->querySelectorAll(list)), "");
    std::string nested;
    for (int i = 0; i < 10000; ++i)
        nested += ":not(";
    for (const std::string& selector : { std::string("p["), std::string("p("), std::string("p)"), std::string("'"),
                                         std::string(":nth-child(x)"), std::string(" "), nested })
        (void)root->querySelectorAll(selector);
    EXPECT_EQ(ids(root->querySelectorAll(":nth-child(x)")), "");
    EXPECT_EQ(ids(root->querySelectorAll(" ")), "");
}

class GlobalStyles : public VfsSession
{
protected:
    void TearDown() override
    {
        css::globalStyleSheets.clear();
        VfsSession::TearDown();
    }
};

TEST_F(GlobalStyles, AddsParsedSheetsAndReportsMissingFiles)
{
    writeDisk(dataDir() / "styles" / "html.css", "p { color: red } a:hover { x: 1 }");
    css::addGlobalStyle("/styles/html.css");
    css::addGlobalStyle("/styles/html.css");
    ASSERT_EQ(css::globalStyleSheets.size(), 2u);
    EXPECT_EQ(css::globalStyleSheets[1].rules.size(), 2u);
    try {
        css::addGlobalStyle("/styles/missing.css");
        FAIL() << "no exception";
    } catch (const stdext::exception& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with("unable to open file '/styles/missing.css': ")) << e.what();
    }
    EXPECT_EQ(css::globalStyleSheets.size(), 2u);
}

}
