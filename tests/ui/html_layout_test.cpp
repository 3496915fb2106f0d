#include "html/html_page_fixture.h"

#include "ui/base/csstypes.h"
#include "ui/htmllayout/htmltasks.h"

namespace {

class HtmlOperationsTest : public HtmlPageTest
{
protected:
    // A page whose list holds three items; the list is the script global "list".
    UIWidgetPtr loadList()
    {
        documentId = loadPage("<html><div id='list'><p id='a' class='x'></p><p id='b' class='x'></p>"
                              "<p id='c' class='x'></p></div></html>");
        const UIWidgetPtr list = byId("list");
        setGlobal("list", list);
        return list;
    }

    uint32_t documentId{ 0 };
};

TEST_F(HtmlOperationsTest, HtmlReplacesTheChildren)
{
    const UIWidgetPtr list = loadList();
    const UIWidgetPtr a = byId("a");
    EXPECT_EQ(runString("return tostring(list:html(''))"), "nil");
    EXPECT_EQ(list->getChildCount(), 0);
    EXPECT_TRUE(a->isDestroyed());
    EXPECT_TRUE(list->getHtmlNode()->children.empty());

    const UIWidgetPtr made = list->html("<b id='new'></b>");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(ids(list->getChildren()), "new");
}

TEST_F(HtmlOperationsTest, FragmentsGoWhereTheIndexSays)
{
    const UIWidgetPtr list = loadList();
    // The first widget of a prepend takes the index; the second follows the last child.
    list->prepend("<i id='p1'></i><i id='p2'></i>");
    EXPECT_EQ(ids(list->getChildren()), "p1 a b c p2");
    EXPECT_EQ(list->getHtmlInsertIndex(), -1);

    g_html.destroy(documentId);
    const UIWidgetPtr other = loadList();
    run("list:insert(2, '<i id=\"n\"></i>')");
    EXPECT_EQ(ids(other->getChildren()), "a n b c");
    run("list:append('<i id=\"e\"></i>')");
    EXPECT_EQ(ids(other->getChildren()), "a n b c e");
}

TEST_F(HtmlOperationsTest, SelectorsFindAndRemoveWidgets)
{
    const UIWidgetPtr list = loadList();
    EXPECT_EQ(list->querySelector(".x"), byId("a"));
    const std::vector<UIWidgetPtr> paragraphs = list->querySelectorAll("p");
    EXPECT_EQ(ids(UIWidgetList(paragraphs.begin(), paragraphs.end())), "a b c");
    EXPECT_EQ(runString("return tostring(#list:querySelectorAll('.x'))"), "3");
    EXPECT_EQ(list->querySelector("#nothing"), nullptr);
    EXPECT_EQ(list->querySelectorAll("[[[").size(), 0u);
    EXPECT_EQ(runString("return tostring(list:remove('.x'))"), "3");
    EXPECT_EQ(list->getChildCount(), 0);
    EXPECT_EQ(list->remove(".x"), 0u);
}

TEST_F(HtmlOperationsTest, WidgetsOfNoPageOrAGonePageBuildNothing)
{
    const UIWidgetPtr plain = makeWidget("plain");
    const UIWidgetPtr child = makeChild(plain, "child");
    EXPECT_EQ(plain->querySelector("*"), nullptr);
    EXPECT_TRUE(plain->querySelectorAll("*").empty());
    EXPECT_EQ(plain->remove("*"), 0u);
    EXPECT_EQ(plain->append("<p></p>"), nullptr);
    // A widget of no page keeps its children.
    EXPECT_EQ(plain->html("<p></p>"), nullptr);
    EXPECT_FALSE(child->isDestroyed());

    const UIWidgetPtr list = loadList();
    g_html.destroy(documentId);
    EXPECT_EQ(list->append("<p id='late'></p>"), nullptr);
    EXPECT_EQ(byId("late"), nullptr);
}

class HtmlFlushTest : public HtmlWidgetTest
{
};

TEST_F(HtmlFlushTest, LargeQueuesAreWorkedOffInBudgets)
{
    for (const int count : { 3000, 100000 }) {
        std::vector<UIWidgetPtr> widgets;
        for (int i = 0; i < count; ++i) {
            widgets.push_back(makeHtmlWidget(""));
            widgets.back()->scheduleHtmlTask(FlagHtmlUpdatePending);
        }
        // Destroyed while queued: skipped.
        widgets[5]->destroy();
        widgets.erase(widgets.begin() + 5);

        const int32_t generation = g_htmlLayoutGeneration;
        g_dispatcher.poll();
        // One generation step per event: 2,048 widgets an event.
        EXPECT_EQ(g_htmlLayoutGeneration - generation, (count + 2047) / 2048) << count;
        EXPECT_TRUE(g_htmlTasks.empty());
        EXPECT_FALSE(g_htmlTasksPosted);
        for (const auto& widget : widgets)
            ASSERT_FALSE(widget->hasProperty(FlagHtmlUpdatePending | FlagHtmlRelayoutPending));
        for (const auto& widget : widgets)
            widget->destroy();
    }
}

TEST_F(HtmlFlushTest, WorkQueuedDuringAFlushRunsInTheSameEvent)
{
    // A flex item's pass asks for its container's pass again.
    const UIWidgetPtr page = makeHtmlWidget("page");
    const UIWidgetPtr flex = makeHtmlWidget("flex");
    const UIWidgetPtr item = makeHtmlWidget("item");
    page->addChild(flex);
    flex->addChild(item);
    flex->setDisplay(DisplayFlex);
    g_dispatcher.poll();

    const int32_t generation = g_htmlLayoutGeneration;
    flex->scheduleHtmlTask(FlagHtmlUpdatePending);
    g_dispatcher.poll();
    EXPECT_EQ(g_htmlLayoutGeneration - generation, 1);
    EXPECT_TRUE(g_htmlTasks.empty());
    EXPECT_FALSE(g_htmlTasksPosted);
}

}

namespace {

using HtmlPassTest = HtmlWidgetTest;

TEST_F(HtmlPassTest, PercentSizesFollowTheAvailableSizeOncePerGeneration)
{
    const UIWidgetPtr box = makeHtmlWidget("box", "", Rect(0, 0, 10, 10));
    const UIWidgetPtr child = makeHtmlWidget("child", "", Rect(0, 0, 10, 10));
    box->addChild(child);
    box->setDisplay(DisplayBlock);
    child->setDisplay(DisplayBlock);
    box->setPadding({ 0, 1, 0, 1 });
    box->setSizeFromText(true, "50%");
    box->setSizeFromText(false, "25%");
    child->setSizeFromText(true, "50%");

    box->applyAvailableSize(201, 100);
    // Halves round away from zero; the child takes half of the content width.
    EXPECT_EQ(box->getRect().width(), 101);
    EXPECT_EQ(box->getRect().height(), 25);
    EXPECT_EQ(child->getRect().width(), 50);
    EXPECT_FALSE(box->getWidthLength().pending);

    box->applyAvailableSize(400, 400);
    EXPECT_EQ(box->getRect().width(), 101);
    // Unknown sizes resolve nothing.
    const UIWidgetPtr other = makeHtmlWidget("other", "", Rect(0, 0, 10, 10));
    other->setDisplay(DisplayBlock);
    other->setSizeFromText(true, "50%");
    other->applyAvailableSize(-1, -1);
    EXPECT_EQ(other->getRect().width(), 10);
}

TEST_F(HtmlPassTest, InlineFlowSiblingsAreInlineLevelAndInTheFlow)
{
    const UIWidgetPtr parent = makeHtmlWidget("parent");
    const UIWidgetPtr a = makeHtmlWidget("a");
    const UIWidgetPtr b = makeHtmlWidget("b");
    parent->addChild(a);
    parent->addChild(b);
    a->setDisplay(DisplayInline);
    b->setDisplay(DisplayInlineBlock);
    EXPECT_TRUE(a->hasInlineFlowSiblings());
    b->setPositionType(PositionAbsolute);
    EXPECT_FALSE(a->hasInlineFlowSiblings());
    b->setPositionType(PositionStatic);
    b->setFloatType(FloatLeft);
    EXPECT_FALSE(a->hasInlineFlowSiblings());
    b->setFloatType(FloatNone);
    a->setDisplay(DisplayBlock);
    EXPECT_FALSE(a->hasInlineFlowSiblings());
    EXPECT_FALSE(parent->hasInlineFlowSiblings());
}

}

// A text widget whose unwrapped text size the test sets.
class HtmlTextProbe : public UIWidget
{
public:
    void setNaturalTextSize(const Size& size) { m_naturalTextSize = size; }
};

namespace {

class HtmlLayoutPassTest : public HtmlWidgetTest
{
protected:
    void SetUp() override
    {
        HtmlWidgetTest::SetUp();
        g_lua.registerClass("HtmlTextProbe", "UIWidget");
    }

    UIWidgetPtr box(const UIWidgetPtr& parent, uint8_t display, const Rect& rect, const std::string& id = {})
    {
        UIWidgetPtr widget = makeHtmlWidget("", id, rect);
        widget->setDisplayRaw(display);
        if (parent)
            parent->addChild(widget);
        widget->setRect(rect);
        return widget;
    }
};

TEST_F(HtmlLayoutPassTest, ATextTakesTheWidthOfANarrowFitContentCell)
{
    const UIWidgetPtr page = box(nullptr, DisplayBlock, Rect(0, 0, 400, 100));
    const UIWidgetPtr cell = box(page, DisplayTableCell, Rect(0, 0, 50, 20));
    cell->setSizeFromText(true, "fit-content");
    cell->setRect(Rect(0, 0, 50, 20));
    cell->setPadding({ 0, 5, 0, 5 });
    const auto text = track(std::make_shared<HtmlTextProbe>());
    auto node = makeHtmlNode("");
    node->type = HtmlNodeType::Text;
    bindHtmlNode(text, node);
    cell->addChild(text);
    text->setNaturalTextSize(Size(120, 14));
    text->setRect(Rect(0, 0, 120, 14));

    text->updateHtmlLayout();
    EXPECT_EQ(text->getRect().width(), 40);
    EXPECT_FALSE(text->hasProperty(FlagTextHorizontalAutoResize));
    EXPECT_TRUE(text->hasProperty(FlagTextVerticalAutoResize));

    // In a wide cell the text keeps its own width and follows it.
    cell->setRect(Rect(0, 0, 300, 20));
    text->updateHtmlLayout();
    EXPECT_TRUE(text->hasProperty(FlagTextHorizontalAutoResize));
}

TEST_F(HtmlLayoutPassTest, AFlexItemIsResizedOnlyByTwoPixelsOrMore)
{
    const UIWidgetPtr page = box(nullptr, DisplayBlock, Rect(0, 0, 400, 100));
    const UIWidgetPtr flex = box(page, DisplayFlex, Rect(0, 0, 300, 50));
    const UIWidgetPtr item = box(flex, DisplayBlock, Rect(0, 0, 50, 20));
    const UIWidgetPtr content = box(item, DisplayBlock, Rect(0, 0, 51, 10));
    for (const auto& [contentWidth, expected] : { std::pair{ 51, 50 }, std::pair{ 52, 52 }, std::pair{ 49, 50 } }) {
        content->setSizeFromText(true, std::to_string(contentWidth) + "px");
        item->setSizeFromText(true, "auto");
        item->resize(50, 20);
        // Measured for the running flexbox layout.
        flex->setInFlexLayout(true);
        item->updateHtmlLayout();
        flex->setInFlexLayout(false);
        EXPECT_EQ(item->getRect().width(), expected) << contentWidth;
        EXPECT_EQ(item->getWidthLength().resolved, expected);
        EXPECT_FALSE(item->getWidthLength().pending);
        EXPECT_EQ(item->getWidthLength().unit, SizeLength::Auto);
    }
}

TEST_F(HtmlLayoutPassTest, AbsoluteWidgetsAreOffsetFromTheirContainingBlock)
{
    const UIWidgetPtr page = box(nullptr, DisplayBlock, Rect(0, 0, 400, 300));
    const UIWidgetPtr holder = box(page, DisplayBlock, Rect(0, 0, 200, 100));
    holder->setPositionType(PositionRelative);
    const UIWidgetPtr middle = box(holder, DisplayBlock, Rect(0, 0, 150, 50));

    const UIWidgetPtr stretched = box(middle, DisplayBlock, Rect(0, 0, 10, 10));
    stretched->setPositionType(PositionAbsolute);
    stretched->setInset("left", "10px");
    stretched->setInset("right", "20px");
    stretched->setSizeFromText(true, "auto");
    stretched->updateHtmlLayout();
    EXPECT_EQ(stretched->getRect().width(), 170);
    EXPECT_EQ(stretched->getMargin().left, 10);
    EXPECT_EQ(stretched->getMargin().right, 20);
    EXPECT_EQ(stretched->getMargin().top, 0);

    const UIWidgetPtr right = box(middle, DisplayBlock, Rect(0, 0, 10, 10));
    right->setPositionType(PositionAbsolute);
    right->setMargin({ 3, 3, 3, 3 });
    right->setInset("right", "10%");
    right->setSizeFromText(true, "50px");
    right->updateHtmlLayout();
    EXPECT_EQ(right->getRect().width(), 50);
    EXPECT_EQ(right->getMargin().right, 20);
    EXPECT_EQ(right->getMargin().left, 0);
    EXPECT_EQ(right->getMargin().top, 0);
    EXPECT_EQ(right->getMargin().bottom, 0);

    // The maximum width wins over the stretch; the right offset follows it.
    const UIWidgetPtr capped = box(middle, DisplayBlock, Rect(0, 0, 10, 10));
    capped->setPositionType(PositionAbsolute);
    capped->setInset("left", "10px");
    capped->setInset("right", "20px");
    capped->setMaxWidth(100);
    capped->setSizeFromText(true, "auto");
    capped->updateHtmlLayout();
    EXPECT_EQ(capped->getRect().width(), 100);
    EXPECT_EQ(capped->getMargin().left, 10);
    EXPECT_EQ(capped->getMargin().right, 90);

    // A second pass reads the margins the author gave, not the insets the
    // first one wrote, so nothing moves or shrinks.
    const UIWidgetPtr margined = box(middle, DisplayBlock, Rect(0, 0, 10, 10));
    margined->setPositionType(PositionAbsolute);
    margined->setMargin({ 4, 6, 4, 6 });
    margined->setInset("left", "10px");
    margined->setInset("right", "20px");
    margined->setSizeFromText(true, "auto");
    for (const UIWidgetPtr& widget : { stretched, right, capped, margined }) {
        widget->updateHtmlLayout();
        const Rect first = widget->getRect();
        const EdgeSizes margins = widget->getMargin();
        widget->updateHtmlLayout();
        EXPECT_EQ(widget->getRect(), first);
        EXPECT_EQ(widget->getMargin().left, margins.left);
        EXPECT_EQ(widget->getMargin().right, margins.right);
    }
    EXPECT_EQ(stretched->getRect().width(), 170);
    EXPECT_EQ(right->getMargin().right, 20);
    EXPECT_EQ(margined->getRect().width(), 158);
    EXPECT_EQ(margined->getMargin().left, 10);
    EXPECT_EQ(margined->getMargin().right, 20);
    // A margin set after placement counts from the next pass on.
    margined->setMarginLeft(0);
    margined->updateHtmlLayout();
    EXPECT_EQ(margined->getRect().width(), 164);
    EXPECT_EQ(margined->getMargin().left, 10);

    // Without a positioned ancestor nothing is resolved and no margin written.
    const UIWidgetPtr loose = box(page, DisplayBlock, Rect(0, 0, 10, 10));
    loose->setPositionType(PositionAbsolute);
    loose->setMargin({ 7, 7, 7, 7 });
    loose->setInset("left", "10px");
    loose->setSizeFromText(true, "50%");
    loose->updateHtmlLayout();
    EXPECT_EQ(loose->getContainingBlock(), nullptr);
    EXPECT_EQ(loose->getRect().width(), 10);
    EXPECT_EQ(loose->getMargin().left, 7);
}

TEST_F(HtmlLayoutPassTest, PercentWidthsResolveAgainstTheContainingBlock)
{
    const UIWidgetPtr page = box(nullptr, DisplayBlock, Rect(0, 0, 400, 300));
    const UIWidgetPtr holder = box(page, DisplayBlock, Rect(0, 0, 200, 100));
    holder->setPadding({ 0, 10, 0, 10 });
    holder->setPositionType(PositionRelative);
    const UIWidgetPtr inFlow = box(holder, DisplayBlock, Rect(0, 0, 10, 10));
    inFlow->setSizeFromText(true, "50%");
    inFlow->updateHtmlLayout();
    // The content box for the flow, the padding box for an absolute widget.
    EXPECT_EQ(inFlow->getRect().width(), 90);
    const UIWidgetPtr absolute = box(holder, DisplayBlock, Rect(0, 0, 10, 10));
    absolute->setPositionType(PositionAbsolute);
    absolute->setSizeFromText(true, "50%");
    absolute->updateHtmlLayout();
    EXPECT_EQ(absolute->getRect().width(), 100);
}

TEST_F(HtmlLayoutPassTest, MeasuringLaysChildrenOutInLines)
{
    const UIWidgetPtr page = box(nullptr, DisplayBlock, Rect(0, 0, 400, 300));
    const UIWidgetPtr fit = box(page, DisplayInlineBlock, Rect(0, 0, 10, 10));
    fit->setSizeFromText(true, "fit-content");
    fit->setSizeFromText(false, "fit-content");
    fit->setPadding({ 1, 2, 3, 4 });
    box(fit, DisplayInline, Rect(0, 0, 30, 10))->setMargin({ 0, 5, 0, 0 });
    box(fit, DisplayInline, Rect(0, 0, 40, 20));
    box(fit, DisplayBlock, Rect(0, 0, 60, 15));
    const UIWidgetPtr floating = box(fit, DisplayBlock, Rect(0, 0, 500, 500));
    floating->setFloatType(FloatLeft);
    int32_t width = 0, height = 0;
    fit->measureHtmlContent(width, height, -1);
    EXPECT_EQ(width, 75);
    EXPECT_EQ(height, 35);
    EXPECT_EQ(fit->getRect().width(), 81);
    EXPECT_EQ(fit->getRect().height(), 39);

    // Lines break at the available width.
    width = height = 0;
    fit->measureHtmlContent(width, height, 50);
    EXPECT_EQ(width, 60);
    EXPECT_EQ(height, 45);
}

}

namespace {

using HtmlFlushOrderTest = HtmlWidgetTest;

TEST_F(HtmlFlushOrderTest, TheLayoutPassRunsBeforeThePlacementInOneVisit)
{
    const UIWidgetPtr line = makeHtmlWidget("", "line", Rect(0, 0, 100, 50));
    line->setDisplayRaw(DisplayListItem);
    const UIWidgetPtr a = makeHtmlWidget("", "a", Rect(0, 0, 60, 20));
    const UIWidgetPtr b = makeHtmlWidget("", "b", Rect(0, 0, 80, 20));
    line->addChild(a);
    line->addChild(b);
    a->setDisplayRaw(DisplayInline);
    b->setDisplayRaw(DisplayInlineBlock);
    b->setSizeFromText(true, "30%");
    b->resize(80, 20);
    ASSERT_TRUE(b->hasProperty(FlagHtmlUpdatePending));
    ASSERT_TRUE(b->hasProperty(FlagHtmlRelayoutPending));
    g_dispatcher.poll();
    // Placed with its new width of 30, it fits beside the 60 of a.
    EXPECT_EQ(b->getRect().width(), 30);
    EXPECT_EQ(b->getAnchorType(Fw::AnchorLeft), Fw::AnchorRight);
    EXPECT_EQ(b->getRect().x1, a->getRect().x2 + 1);
}

TEST_F(HtmlFlushOrderTest, DestroyedAndOutOfFlowWidgetsAreNotLaidOut)
{
    UIWidgetPtr gone = makeHtmlWidget("");
    gone->scheduleHtmlTask(FlagHtmlUpdatePending);
    const std::weak_ptr<UIWidget> watch = gone;
    gone->destroy();
    gone.reset();
    // The queue keeps it until its entry is dropped.
    EXPECT_FALSE(watch.expired());
    g_dispatcher.poll();
    // The script state may hold it until it collects.
    g_lua.collectGarbage();
    EXPECT_TRUE(watch.expired());

    const UIWidgetPtr parent = makeHtmlWidget("", "", Rect(0, 0, 200, 50));
    parent->setDisplayRaw(DisplayBlock);
    const UIWidgetPtr bar = makeHtmlWidget("", "", Rect(0, 0, 10, 10));
    parent->addChild(bar);
    bar->setDisplayRaw(DisplayBlock);
    bar->setInHtmlFlow(false);
    bar->setSizeFromText(true, "50%");
    g_dispatcher.poll();
    EXPECT_EQ(bar->getRect().width(), 10);
    EXPECT_TRUE(bar->getWidthLength().pending);
}

}
