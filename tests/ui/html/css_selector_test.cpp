#include "html_test_support.h"

#include "ui/html/cssmatcher.h"
#include "ui/html/cssselector.h"
#include "ui/html/htmlparser.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace {

std::string describe(const css::CompiledSelector& selector)
{
    static const char* combinators[] = { "desc", "child", "adj", "sib" };
    static const char* ops[] = { "exists", "=", "~=", "^=", "$=", "*=", "|=" };
    std::string out;
    for (const auto& c : selector) {
        out += "{" + c.tag;
        if (!c.id.empty())
            out += "#" + c.id;
        for (const auto& name : c.classes)
            out += "." + name;
        for (const auto& a : c.attributes)
            out += "[" + a.name + " " + ops[int(a.op)] + " '" + a.value + "']";
        for (const auto& p : c.pseudoClasses)
            out += ":'" + p + "'";
        out += std::string(" ") + combinators[int(c.combinator)] + "}";
    }
    return out;
}

TEST(CssSelector, CompilesCompoundsSubjectFirst)
{
    const std::pair<std::string, std::string> cases[] = {
        { "A.Item", "{a.Item desc}" },
        { "*", "{ desc}" },
        { "", "" },
        { "div>p", "{p child}{div desc}" },
        { "div >p", "{p child}{div desc}" },
        { "a b > c + d ~ e", "{e sib}{d adj}{c child}{b desc}{a desc}" },
        { "> p", "{p child}" },
        { "button >", "{button desc}" },
        { "[ data-x = \"1\" ]", "{[data-x = '1'] desc}" },
        { "[type=checkbox ]", "{[type = 'checkbox'] desc}" },
        { "[A~=b][c^='d'][e$=f][g*=h][i|=j][k]", "{[a ~= 'b'][c ^= 'd'][e $= 'f'][g *= 'h'][i |= 'j'][k exists ''] desc}" },
        { "[a==b]", "{[a exists 'b'] desc}" },
        { "[x='unclosed", "{[x = 'unclosed'] desc}" },
        { "a::before", "{a:'':'before' desc}" },
        { "li:nth-child(2n + 1):not(.x)", "{li:'nth-child(2n + 1)':'not(.x)' desc}" },
        { ":is(a b, c)", "{:'is(a b, c)' desc}" },
        { "#a#b.c#", "{.c desc}" },
        { ".x1div", "{.x1div desc}" },
        { "1a", "{ desc}" },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(describe(*css::compileSelector(text)), expected) << text;
}

TEST(CssSelector, CacheKeysAreExactTexts)
{
    const auto a = css::compileSelector("div");
    EXPECT_EQ(css::compileSelector("div"), a);
    const auto b = css::compileSelector(" div ");
    EXPECT_NE(b, a);
    EXPECT_EQ(describe(*b), describe(*a));
}

TEST(CssSelector, CacheStaysBoundedAndHeldSelectorsSurvive)
{
    css::clearSelectorCache();
    const auto held = css::compileSelector("div.held > p");
    for (int i = 0; i < 10000; ++i)
        (void)css::compileSelector(".c" + std::to_string(i));
    EXPECT_EQ(css::selectorCacheSize(), css::selectorCacheCapacity);
    EXPECT_EQ(describe(*held), "{p child}{div.held desc}");
    // Recently used entries stay; the oldest went first.
    const auto recent = css::compileSelector(".c9999");
    for (int i = 0; i < 100; ++i)
        (void)css::compileSelector(".d" + std::to_string(i));
    EXPECT_EQ(css::compileSelector(".c9999"), recent);
    EXPECT_NE(css::compileSelector("div.held > p"), held);
}

TEST(CssSelector, NthMatches)
{
    struct Case
    {
        const char* argument;
        std::vector<int64_t> positions; // of 0 to 6
    };
    const Case cases[] = {
        { "odd", { 1, 3, 5 } },
        { "EVEN", { 0, 2, 4, 6 } },
        { "2n+1", { 1, 3, 5 } },
        { " 2n + 1 ", { 1, 3, 5 } },
        { "-n+3", { 0, 1, 2, 3 } },
        { "0n+2", { 2 } },
        { "n", { 0, 1, 2, 3, 4, 5, 6 } },
        { "+n", { 0, 1, 2, 3, 4, 5, 6 } },
        { "-n", { 0 } },
        { "3n", { 0, 3, 6 } },
        { "-2n+5", { 1, 3, 5 } },
        { "n+4", { 4, 5, 6 } },
        { "4", { 4 } },
        { "+4px", { 4 } },
        { "x", {} },
        { "", {} },
        { "an+1", {} },
        { "2n+x", {} },
        { "99999999999n", {} },
    };
    for (const auto& c : cases) {
        std::vector<int64_t> found;
        for (int64_t p = 0; p <= 6; ++p)
            if (css::nthMatches(p, c.argument))
                found.push_back(p);
        EXPECT_EQ(found, c.positions) << c.argument;
    }
    // Offsets at the ends of the 32-bit range do not overflow.
    EXPECT_TRUE(css::nthMatches(2147483647, "2n-1"));
    EXPECT_FALSE(css::nthMatches(2147483647, "-2147483648n-1"));
    EXPECT_TRUE(css::nthMatches(2147483647, "-n+2147483647"));
}

// The fixture tree of the matching table.
HtmlNodePtr fixture()
{
    auto root = parseHtml(R"(<div id=top class="box main" lang=en-gb>
  <p id=p1 class=x data-v="a b c">one</p>
  <span id=s1></span>
  <p id=p2 lang=en></p>
  <!-- c -->
  <ul id=list><li id=l1 class=item>a</li><li id=l2 class="item x">b</li><li id=l3 class=item aria-checked=true>c</li><li id=l4 class=item disabled></li><li id=l5 class=item checked></li></ul>
  <section id=sec><p id=p3 lang=eng title=t></p></section>
</div>)");
    // A text child made only of blanks.
    const auto l4 = root->idIndex["l4"].lock();
    auto blank = std::make_shared<HtmlNode>();
    blank->type = HtmlNodeType::Text;
    blank->text = " ";
    blank->parent = l4;
    l4->children.push_back(blank);
    return root;
}

std::string matchingIds(const HtmlNodePtr& root, const std::string& selector)
{
    const auto compiled = css::compileSelector(selector);
    std::string out;
    std::vector<HtmlNode*> stack{ root.get() };
    while (!stack.empty()) {
        HtmlNode* node = stack.back();
        stack.pop_back();
        if (node != root.get() && node->isElement() && css::matches(node, *compiled))
            out += (out.empty() ? "" : " ") + node->getAttr("id");
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
            stack.push_back(it->get());
    }
    return out;
}

TEST(CssMatching, SelectorsAgainstTheFixture)
{
    const auto root = fixture();
    const std::pair<const char*, const char*> cases[] = {
        { "p", "p1 p2 p3" },
        { "div p", "p1 p2 p3" },
        { "div > p", "p1 p2" },
        { "div>p", "p1 p2" },
        { "> p", "p1 p2 p3" },
        { "ul >", "list" },
        { "p + span", "s1" },
        { "span + p", "p2" },
        { "p ~ ul", "list" },
        { "span ~ p", "p2" },
        { "#top > ul > li.x", "l2" },
        { "section p", "p3" },
        { "ul p", "" },
        { ".box.main #sec p", "p3" },
        { ".Box", "" },
        { "[lang|=en]", "top p2" },
        { "[lang]", "top p2 p3" },
        { "[lang=en]", "p2" },
        { "p[title=\"\"]", "p1 p2" },
        { "p[title]", "p3" },
        { "[data-v~=b]", "p1" },
        { "[data-v~=\"\"]", "" },
        { "[data-v^=a]", "p1" },
        { "[data-v$=c]", "p1" },
        { "[data-v*=\"b c\"]", "p1" },
        { "p[data-v^=\"\"]", "p1 p2 p3" },
        { "li:nth-child(odd)", "l1 l3 l5" },
        { "li:nth-child(2n + 1)", "l1 l3 l5" },
        { "li:nth-child(-n+3)", "l1 l2 l3" },
        { "li:nth-child(0n+2)", "l2" },
        { "li:nth-child(x)", "" },
        { "li:nth-child()", "" },
        { "li:nth-last-child(1)", "l5" },
        { "li:nth-last-child(odd)", "l1 l3 l5" },
        { "p:nth-child(1)", "p1 p3" },
        { "p:nth-of-type(2)", "p2" },
        { "p:nth-last-of-type(1)", "p2 p3" },
        { "li:first-child", "l1" },
        { "li:last-child", "l5" },
        { "p:only-child", "p3" },
        { "p:only-of-type", "p3" },
        { "span:only-of-type", "s1" },
        { "p:first-of-type", "p1 p3" },
        { "p:last-of-type", "p2 p3" },
        { "li:not(:first-child)", "l2 l3 l4 l5" },
        { "li:first-child.x", "" },
        { "li.x:not(:first-child)", "l2" },
        { "section > :not(div > p)", "" },
        { "section > :not(span)", "p3" },
        { "li:not(.x, [checked])", "l1 l3 l4" },
        { "li:is(.x, [checked])", "l2 l5" },
        { "li:where(#l1)", "l1" },
        { "ul:has(> li.x)", "list" },
        { "div:has(section p)", "top" },
        { ":has(> p)", "top sec" },
        { ":has()", "" },
        { ":empty", "s1 p2 l5 p3" },
        { ":disabled", "l4" },
        { "li:enabled", "l1 l2 l3 l5" },
        { ":checked", "l3 l5" },
        { "li:HOVER", "l1 l2 l3 l4 l5" },
        { "li:first", "l1 l2 l3 l4 l5" },
        { "li:hover", "" },
        { ":root", "" },
        { "*:scope", "" },
        { "", "" },
    };
    for (const auto& [selector, ids] : cases)
        EXPECT_EQ(matchingIds(root, selector), ids) << selector;
    EXPECT_EQ(htmltest::checkTree(root), "");
}

TEST(CssMatching, InteractionFlagsAndRoot)
{
    const auto root = fixture();
    const auto l2 = root->idIndex["l2"].lock();
    l2->hovered = true;
    root->idIndex["p3"].lock()->focused = true;
    root->idIndex["s1"].lock()->active = true;
    EXPECT_EQ(matchingIds(root, ":hover"), "l2");
    EXPECT_EQ(matchingIds(root, ":focus"), "p3");
    EXPECT_EQ(matchingIds(root, ":focus-visible"), "p3");
    EXPECT_EQ(matchingIds(root, ":active"), "s1");
    EXPECT_EQ(matchingIds(root, ":focus-within"), "top sec p3");
    EXPECT_TRUE(css::matches(root.get(), *css::compileSelector(":root")));
}

TEST(CssMatching, NodeKeywordsLetTextNodesMatch)
{
    const auto root = parseHtml("<p>t<!--c--></p>");
    const auto text = root->children[0]->children[0];
    const auto comment = root->children[0]->children[1];
    EXPECT_TRUE(css::matches(text.get(), *css::compileSelector(":nodes")));
    EXPECT_TRUE(css::matches(text.get(), *css::compileSelector("*:node-all")));
    EXPECT_TRUE(css::matches(text.get(), *css::compileSelector(":all-node:hover")));
    EXPECT_FALSE(css::matches(text.get(), *css::compileSelector("p:nodes")));
    EXPECT_FALSE(css::matches(text.get(), *css::compileSelector("*")));
    EXPECT_FALSE(css::matches(comment.get(), *css::compileSelector(":nodes")));
    EXPECT_TRUE(css::matches(root->children[0].get(), *css::compileSelector("p:nodes")));
}

TEST(CssMatching, PositionsFollowADetach)
{
    const auto root = parseHtml("<ul><li id=a></li><li id=b></li><li id=c></li></ul>");
    const auto ul = root->children[0];
    const auto b = ul->children[1];
    const auto c = ul->children[2];
    EXPECT_EQ(c->getElementIndex(), 3);
    EXPECT_EQ(c->getTypeIndex(), 3);
    HtmlNode::unindexSubtree(b, b);
    b->detachFromParent();
    EXPECT_TRUE(css::matches(c.get(), *css::compileSelector("li:nth-child(2)")));
    EXPECT_TRUE(css::matches(c.get(), *css::compileSelector("li:nth-of-type(2)")));
    EXPECT_EQ(b->getElementIndex(), 0);
    EXPECT_TRUE(css::matches(b.get(), *css::compileSelector("li:nth-child(1)")));
    EXPECT_TRUE(css::matches(b.get(), *css::compileSelector("li:root")));
    EXPECT_EQ(htmltest::checkTree(root), "");
}

// Every choice of ancestor and sibling, as the combinators mean them.
bool matchesByEveryChoice(const HtmlNode* node, const css::CompiledSelector& selector, size_t i)
{
    const auto previous = [](const HtmlNode* of) {
        auto sibling = of->previousSibling.lock();
        while (sibling && !sibling->isElement())
            sibling = sibling->previousSibling.lock();
        return sibling;
    };
    if (!node || !css::matchesCompound(node, selector[i]))
        return false;
    if (i + 1 == selector.size())
        return true;
    switch (selector[i].combinator) {
        case css::Combinator::Child: return matchesByEveryChoice(node->parent.lock().get(), selector, i + 1);
        case css::Combinator::Adjacent: return matchesByEveryChoice(previous(node).get(), selector, i + 1);
        case css::Combinator::Descendant:
            for (auto up = node->parent.lock(); up; up = up->parent.lock())
                if (matchesByEveryChoice(up.get(), selector, i + 1))
                    return true;
            return false;
        case css::Combinator::Sibling:
            for (auto before = previous(node); before; before = previous(before.get()))
                if (matchesByEveryChoice(before.get(), selector, i + 1))
                    return true;
            return false;
    }
    return false;
}

// Random x and y elements, some of class c, closed one time in closeOneIn or
// at the depth limit; with leaves, half of them are closed at once, which
// makes long sibling runs. Names no end is implied for: the tree is the one
// written.
template<typename Pick>
std::string twoTagTree(Pick& pick, int steps, int closeOneIn, size_t maxDepth, bool leaves)
{
    std::string markup;
    std::vector<const char*> open;
    for (int step = 0; step < steps; ++step) {
        if (!open.empty() && (pick(closeOneIn) == 0 || open.size() >= maxDepth)) {
            markup += std::string("</") + open.back() + ">";
            open.pop_back();
            continue;
        }
        open.push_back(pick(2) ? "x" : "y");
        markup += std::string("<") + open.back() + (pick(3) == 0 ? " class=c" : "") + ">";
        if (leaves && pick(2)) {
            markup += std::string("</") + open.back() + ">";
            open.pop_back();
        }
    }
    return markup;
}

TEST(CssMatching, AgreesWithTryingEveryChoiceOnDeepRandomTrees)
{
    // Deep and narrow trees of two tags make searches go back to their
    // choice points often, past the point where they remember failed states.
    std::mt19937 random(7);
    const auto pick = [&](int n) { return static_cast<int>(random() % n); };
    const char* compounds[] = { "x", "y", "*", ".c", "x.c" };
    const char* combinators[] = { " ", " ", " > ", " + ", " ~ " };
    for (int tree = 0; tree < 60; ++tree) {
        const std::string markup = twoTagTree(pick, 60, 4, 16, false);
        const auto root = parseHtml(markup);
        std::vector<const HtmlNode*> elements;
        std::vector<const HtmlNode*> stack{ root.get() };
        while (!stack.empty()) {
            const HtmlNode* node = stack.back();
            stack.pop_back();
            if (node != root.get() && node->isElement())
                elements.push_back(node);
            for (const auto& child : node->children)
                stack.push_back(child.get());
        }
        for (int round = 0; round < 12; ++round) {
            std::string text = compounds[pick(5)];
            for (int n = pick(6); n >= 0; --n)
                text += std::string(combinators[pick(5)]) + compounds[pick(5)];
            const auto selector = css::compileSelector(text);
            for (const HtmlNode* node : elements)
                ASSERT_EQ(css::matches(node, *selector), matchesByEveryChoice(node, *selector, 0)) << text << " on " << markup;
        }
    }
}

TEST(CssMatchingBadInput, LongChainsStayCheapOnDeepTrees)
{
    // Sixty nested divs around a span, and sixty sibling divs before one,
    // the outermost and the first marked: a search that tried every choice
    // of twenty of them would not end, and the marked ones are found only
    // after many returns to a choice point.
    std::string nested = "<div class=top>", siblings = "<section><div class=top></div>";
    for (int i = 1; i < 60; ++i) {
        nested += "<div>";
        siblings += "<div></div>";
    }
    nested += "<span id=s></span>";
    for (int i = 0; i < 60; ++i)
        nested += "</div>";
    siblings += "<span id=t></span></section>";
    const auto root = parseHtml(nested + siblings);
    std::string descendants, followers, mixed;
    for (int i = 0; i < 20; ++i) {
        descendants += "div ";
        followers += "div ~ ";
        mixed += i % 3 == 0 ? "div > " : "div ";
    }
    const std::pair<std::string, const char*> cases[] = {
        { "p " + descendants + "span", "" },
        { "p ~ " + followers + "span", "" },
        { "p " + mixed + "span", "" },
        { "section " + descendants + "span", "" },
        { descendants + "span", "s" },
        { "div.top " + descendants + "span", "s" },
        { "div.top > " + descendants + "span", "s" },
        { "div.top " + mixed + "span", "s" },
        { "div.top ~ " + followers + "span", "t" },
        { "div.top + " + followers + "span", "t" },
        { "section > " + followers + "span", "t" },
    };
    for (const auto& [selector, expected] : cases)
        EXPECT_EQ(matchingIds(root, selector), expected) << selector;
}

TEST(CssMatchingBadInput, MalformedSelectorsMatchWithoutErrors)
{
    const auto root = fixture();
    std::string deepNot = "li";
    for (int i = 0; i < 10000; ++i)
        deepNot += ":not(";
    std::string balanced = deepNot + ".x" + std::string(10000, ')');
    std::string longChain;
    for (int i = 0; i < 2000; ++i)
        longChain += "div ";
    longChain += "li";
    const std::string inputs[] = {
        "li[", "li(", "li[a='", "li)", "li]]]", ":nth-child(", "li:not(", "li:has(", "[[[[", "((((", "\"",
        deepNot, balanced, longChain, ":is(:is(:is(:is(li))))",
    };
    for (const auto& input : inputs)
        (void)matchingIds(root, input);
    // An unclosed functional form is no known pseudo-class: it holds.
    EXPECT_EQ(matchingIds(root, "li:not("), "l1 l2 l3 l4 l5");
    EXPECT_EQ(matchingIds(root, balanced), "");
    EXPECT_EQ(matchingIds(root, longChain), "");
}

TEST(CssMatching, QueriesRememberingAcrossCandidatesAgreeWithTryingEveryChoice)
{
    // Wide sibling runs and deep chains: one query's candidates share the
    // states they reach, so a state wrongly remembered shows up here.
    std::mt19937 random(11);
    const auto pick = [&](int n) { return static_cast<int>(random() % n); };
    const char* compounds[] = { "x", "y", "*", ".c", "x.c", "y:first-child" };
    const char* combinators[] = { " ", " > ", " + ", " ~ ", " ~ " };
    for (int tree = 0; tree < 30; ++tree) {
        const std::string markup = twoTagTree(pick, 120, 5, 8, true);
        const auto root = parseHtml(markup);
        for (int round = 0; round < 10; ++round) {
            std::string text = compounds[pick(6)];
            for (int n = pick(7); n >= 0; --n)
                text += std::string(combinators[pick(5)]) + compounds[pick(6)];
            const auto selector = css::compileSelector(text);
            std::set<const HtmlNode*> expected;
            std::vector<const HtmlNode*> stack{ root.get() };
            while (!stack.empty()) {
                const HtmlNode* node = stack.back();
                stack.pop_back();
                if (node != root.get() && node->isElement() && matchesByEveryChoice(node, *selector, 0))
                    expected.insert(node);
                for (const auto& child : node->children)
                    stack.push_back(child.get());
            }
            std::set<const HtmlNode*> found;
            for (const auto& node : root->querySelectorAll(text))
                found.insert(node.get());
            ASSERT_EQ(found, expected) << text << " on " << markup;
        }
    }
}

TEST(CssMatchingBadInput, SiblingAndHasBombsStayNearLinear)
{
    std::string list = "<ul><p id=p></p>";
    for (int i = 0; i < 2000; ++i)
        list += "<li></li>";
    list += "</ul>";
    std::string nested;
    for (int i = 0; i < 1000; ++i)
        nested += "<div>";
    nested += "<p></p>";
    for (int i = 0; i < 1000; ++i)
        nested += "</div>";
    const auto root = parseHtml(list + "<section>" + nested + "</section>");
    EXPECT_EQ(root->querySelectorAll("p ~ li ~ li").size(), 1999u);
    EXPECT_EQ(root->querySelectorAll("p ~ li ~ li ~ li ~ li").size(), 1997u);
    EXPECT_EQ(root->querySelectorAll("i ~ li ~ li").size(), 0u);
    EXPECT_EQ(root->querySelectorAll("ul li ~ li").size(), 1999u);
    EXPECT_EQ(root->querySelectorAll("div:has(p)").size(), 1000u);
    EXPECT_EQ(root->querySelectorAll("div:has(span)").size(), 0u);
    EXPECT_EQ(root->querySelectorAll("section div div p").size(), 1u);

    // :has() inside :has(), however wrapped, is refused as browsers do.
    for (const char* refused : { "div:has(:has(p))", "div:has(div:has(p))", "div:has(:not(:has(p)))",
                                 ":is(div:has(:is(:has(p))))" })
        EXPECT_TRUE(root->querySelectorAll(refused).empty()) << refused;
    EXPECT_TRUE(css::compileSelector("div:has(:has(p))")->empty());
    EXPECT_FALSE(css::compileSelector("div:has(p):has(li)")->empty());

    // A hundred thousand sibling combinators are refused; two hundred match.
    std::string chain = "p";
    for (int i = 0; i < 100000; ++i)
        chain += " ~ li";
    EXPECT_TRUE(css::compileSelector(chain)->empty());
    EXPECT_TRUE(root->querySelectorAll(chain).empty());
    std::string fits = "p";
    for (int i = 0; i < 199; ++i)
        fits += " ~ li";
    EXPECT_EQ(root->querySelectorAll(fits).size(), 2000u - 198u);
}

}
