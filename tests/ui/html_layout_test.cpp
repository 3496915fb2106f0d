#include "html/html_page_fixture.h"

#include "ui/csstypes.h"
#include "ui/htmltasks.h"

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
