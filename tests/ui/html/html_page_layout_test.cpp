#include "html_page_fixture.h"

#include "../widgettextfixture.h"

#include "app/stdext/format.h"
#include "app/stdext/saturate.h"
#include "ui/html/htmlnode.h"
#include "ui/htmllayout/htmltasks.h"

#include <fstream>
#include <iterator>
#include <vector>

namespace {

// Pages over the 8 x 16 synthetic font.
class HtmlPageLayoutTest : public TextFixture<HtmlPageTest>
{
protected:
    void SetUp() override
    {
        TextFixture<HtmlPageTest>::SetUp();
        g_ui.getRootWidget()->setRect(Rect(0, 0, 800, 600));
    }

    static void settlePage()
    {
        for (int pass = 0; pass < 16 && (!g_htmlTasks.empty() || g_htmlTasksPosted); ++pass)
            g_dispatcher.poll();
        settle();
    }

    // The sample's element defaults as every page of it gets them.
    void useSampleSheet()
    {
        std::ifstream in(std::string(QEN_TEST_DATA_DIR) + "/../../sample/data/styles/html.css");
        const std::string sheet((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(sheet.empty());
        writeFile("/data/styles/html.css", sheet);
        css::addGlobalStyle("/data/styles/html.css");
    }

    static std::string childIds(const UIWidgetPtr& widget)
    {
        std::string out;
        for (const auto& child : widget->getChildren())
            out += (out.empty() ? "" : " ") + child->getId();
        return out;
    }

    static std::string nodeIds(const UIWidgetPtr& widget)
    {
        std::string out;
        for (const auto& child : widget->getHtmlNode()->children)
            if (child->isElement())
                out += (out.empty() ? "" : " ") + child->getAttr("id");
        return out;
    }
};

TEST_F(HtmlPageLayoutTest, AnAutoHeightFlexItemIsMeasuredByItsContentNotItsLastStretch)
{
    // a is two lines high and stretches b on their line; c is alone below.
    loadPage("<style>div { display: block; font: synthetic; }"
             " #box { display: flex; flex-wrap: wrap; width: 200px; height: auto; }"
             " .item { display: block; width: 90px; height: auto; padding: 2px; }</style>"
             "<html><div id='top'><div id='box'><div id='a' class='item'><div>some words</div><div>two</div></div>"
             "<div id='b' class='item'><div>short</div></div><div id='c' class='item'><div>alone</div></div>"
             "</div></div></html>");
    settlePage();
    const UIWidgetPtr box = byId("box");
    const int line = byId("a")->getHeight();
    const int single = byId("c")->getHeight();
    ASSERT_GT(line, single);
    for (int run = 0; run < 5; ++run) {
        box->layoutFlex();
        settlePage();
        EXPECT_EQ(byId("a")->getHeight(), line) << "run " << run;
        EXPECT_EQ(byId("b")->getHeight(), line) << "run " << run;
        EXPECT_EQ(box->getHeight(), line + single) << "run " << run;
    }

    // Without a, b shares c's line and both take their content's height.
    byId("a")->destroy();
    settlePage();
    box->layoutFlex();
    settlePage();
    EXPECT_EQ(byId("b")->getHeight(), single);
    EXPECT_EQ(box->getHeight(), single);
}

TEST_F(HtmlPageLayoutTest, StretchedFlexContainerItemsKeepTheirRectanglesOverRelayouts)
{
    // Items that are flex containers themselves, on two lines that share the
    // container's free height: a relayout with unchanged inputs must measure
    // them from their content again, not from the height they were stretched to.
    loadPage("<style>div { display: block; font: synthetic; }"
             " #box { display: flex; flex-wrap: wrap; align-content: stretch; width: 200px; height: 300px; }"
             " .item { display: flex; width: 90px; height: auto; padding: 2px; }</style>"
             "<html><div id='top'><div id='box'><div id='a' class='item'><div>some</div><div>two</div></div>"
             "<div id='b' class='item'><div>short</div></div><div id='c' class='item'><div>alone</div></div>"
             "</div></div></html>");
    settlePage();
    const auto rects = [] {
        std::string out;
        for (const char* id : { "a", "b", "c" }) {
            const Rect r = byId(id)->getRect();
            out += stdext::format("{} {},{} {}x{}; ", id, r.x1, r.y1, r.width(), r.height());
        }
        return out;
    };
    // Content 16 + 4 on each line, and half of the 260 pixels left over.
    const std::string first = rects();
    EXPECT_EQ(first, "a 0,0 94x150; b 94,0 94x150; c 0,150 94x150; ");
    for (int run = 0; run < 5; ++run) {
        byId("b")->setMarginTop(5);
        settlePage();
        byId("b")->setMarginTop(0);
        settlePage();
        EXPECT_EQ(rects(), first) << "relayout " << run;
    }
}

TEST_F(HtmlPageLayoutTest, AStretchedItemWithoutHeightKeepsItsLineHeightOverRelayouts)
{
    // Three lines of 45, 35 and 10 px share the 60 px left over: a is as
    // high as its line on every relayout, not as high as its last stretch.
    useSampleSheet();
    loadPage("<html><body><div id='box' style='display: flex; flex-direction: row; flex-wrap: wrap; width: 160px;"
             " height: 150px; justify-content: flex-end; align-content: stretch'>"
             "<div id='a' style='flex-basis: 30px; flex-grow: 1'></div>"
             "<div id='b' style='flex-basis: 55px; height: 45px'></div>"
             "<div id='c' style='flex-basis: 95px; height: 35px'></div>"
             "<div id='d' style='flex-basis: 35px; height: 30px; flex-shrink: 3; margin-top: 2px'></div>"
             "<div id='e' style='flex-basis: 40px; height: 10px; flex-grow: 3'></div>"
             "</div></body></html>");
    settlePage();
    std::vector<int> heights{ byId("a")->getHeight() };
    for (int run = 0; run < 5; ++run) {
        byId("b")->setMarginTop(0);
        settlePage();
        heights.push_back(byId("a")->getHeight());
    }
    EXPECT_EQ(heights, std::vector<int>(6, 65));
}

TEST_F(HtmlPageLayoutTest, NodeAndWidgetOfAnInsertLandAtTheSamePlace)
{
    struct Case
    {
        int index;
        const char* order;
        const char* first;
    };
    for (const Case& c : { Case{ 0, "one two new", "one" }, Case{ -1, "one two new", "one" },
                           Case{ -5, "one two new", "one" }, Case{ 1, "new one two", "new" },
                           Case{ 2, "one new two", "one" }, Case{ 9, "one two new", "one" } }) {
        const uint32_t id = loadPage("<html><div id='list'><p id='one'>1</p><p id='two'>2</p></div></html>");
        const UIWidgetPtr list = byId("list");
        ASSERT_NE(list->insert(c.index, "<p id='new'>3</p>"), nullptr);
        EXPECT_EQ(childIds(list), c.order) << c.index;
        EXPECT_EQ(nodeIds(list), c.order) << c.index;
        const UIWidgetPtr first = list->querySelector("p:first-child");
        EXPECT_EQ(first ? first->getId() : "nil", c.first) << c.index;
        g_html.destroy(id);
    }
}

TEST_F(HtmlPageLayoutTest, AnExplicitZeroSizeStaysZeroWhileAnAutoOneTakesTheText)
{
    loadPage("<style>div { display: block; font: synthetic; } #zero { width: 80px; height: 0; } #auto { width: 80px; height: auto; }"
             " #narrow { display: inline-block; width: 0px; height: 20px; }</style>"
             "<html><div id='top'><div id='zero'>hidden text</div><div id='auto'>shown text</div>"
             "<div id='narrow'>x</div></div></html>");
    settlePage();
    EXPECT_EQ(byId("zero")->getHeight(), 0);
    EXPECT_GT(byId("auto")->getHeight(), 0);
    EXPECT_EQ(byId("narrow")->getWidth(), 0);
}

TEST_F(HtmlPageLayoutTest, HugeLengthsAreClampedAndLayOutWithoutOverflow)
{
    const std::string huge = "2000000000px";
    std::string rules;
    for (const char* property : { "width", "height", "margin", "padding", "top", "left", "right", "bottom", "gap",
                                  "font-size", "line-height", "border-width", "margin-left", "padding-top" })
        rules += std::string(property) + ": " + huge + "; ";
    loadPage("<style>div { display: block; " + rules + "} #flex { display: flex; flex-wrap: wrap; " + rules +
             "} #abs { position: absolute; " + rules + "} span { display: inline; " + rules + "}</style>"
             "<html><div id='top'><div id='flex'><div id='f1'>a</div><div id='f2'>b</div><div id='f3'>c</div></div>"
             "<div id='rel' style='position: relative'><div id='abs'>z</div></div>"
             "<div id='flow'><span>one</span><span>two</span><span>three</span></div></div></html>");
    settlePage();
    byId("flex")->layoutFlex();
    settlePage();
    for (const char* id : { "top", "flex", "f1", "abs", "flow" }) {
        const UIWidgetPtr widget = byId(id);
        ASSERT_NE(widget, nullptr) << id;
        EXPECT_LE(widget->getMarginLeft(), stdext::max_length) << id;
        EXPECT_LE(widget->getPaddingTop(), stdext::max_length) << id;
    }
}

TEST_F(HtmlPageLayoutTest, TheSampleSheetShowsInlineTextAndHidesTheHead)
{
    useSampleSheet();
    loadPage("<html><head><title>t</title></head><body id='body' style='font: synthetic'>"
             "<p id='p'>plain <b id='b'>bold</b> after</p></body></html>");
    settlePage();
    const UIWidgetPtr bold = byId("b");
    ASSERT_NE(bold, nullptr);
    EXPECT_GT(bold->getWidth(), 0);
    EXPECT_GT(bold->getHeight(), 0);
    // Nothing of the head takes room above the body.
    EXPECT_EQ(byId("body")->getRect().y1, 0);
    EXPECT_EQ(byId("p")->getRect().y1, 0);
}

}
