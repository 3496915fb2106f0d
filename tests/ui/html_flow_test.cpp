#include "html_flow_fixture.h"

#include "html/html_page_fixture.h"

#include "ui/htmllayout/htmltasks.h"
#include "ui/layout/uiverticallayout.h"

namespace {

TEST_F(HtmlFlowTest, TheOnlyContentOfACellFollowsItsVerticalAlign)
{
    const UIWidgetPtr cell = makeParent(DisplayTableCell);
    setStyle(cell, "vertical-align", "middle");
    setStyle(cell, "text-align", "right");
    const UIWidgetPtr a = add(cell, "a", DisplayBlock);
    EXPECT_EQ(flow(a), "right>parent.right vcenter>parent.vcenter");

    // With a second child both stack from the top.
    const UIWidgetPtr b = add(cell, "b", DisplayBlock);
    EXPECT_EQ(flow(a), "right>parent.right top>parent.top");
    EXPECT_EQ(flow(b), "right>parent.right top>a.bottom");

    // Inline neighbours sit side by side, centred on each other.
    const UIWidgetPtr row = makeParent(DisplayTableRow);
    const UIWidgetPtr inlineCell = add(row, "cell", DisplayTableCell, Rect(0, 0, 200, 40));
    const UIWidgetPtr x = add(inlineCell, "x", DisplayInline);
    const UIWidgetPtr y = add(inlineCell, "y", DisplayInline);
    EXPECT_EQ(flow(y), "left>x.right vcenter>x.vcenter");
    setStyle(row, "vertical-align", "bottom");
    x->destroy();
    // The row's style reaches the cell's content; the words are compared exactly.
    EXPECT_EQ(flow(y), "left>parent.left bottom>parent.bottom");
    setStyle(row, "vertical-align", "Middle");
    EXPECT_EQ(flow(y), "left>parent.left top>parent.top");
}

TEST_F(HtmlFlowTest, InlineChildrenOfABlockFollowTheTextAlign)
{
    const UIWidgetPtr block = makeParent(DisplayBlock);
    block->setTextAlign(Fw::AlignRight);
    const UIWidgetPtr a = add(block, "a", DisplayInline, Rect(0, 0, 50, 20));
    const UIWidgetPtr b = add(block, "b", DisplayInline, Rect(50, 0, 50, 20));
    EXPECT_EQ(flow(a), "right>parent.right top>parent.top");
    EXPECT_EQ(flow(b), "right>next.left vcenter>a.vcenter");

    block->setTextAlign(Fw::AlignCenter);
    EXPECT_EQ(flow(a), "hcenter>parent.hcenter top>parent.top");
    EXPECT_EQ(flow(b), "left>a.right vcenter>a.vcenter");

    // A block child goes by justify-items, and without it by the general steps.
    const UIWidgetPtr c = add(block, "c", DisplayBlock);
    EXPECT_EQ(flow(c), "left>parent.left top>a.bottom");
    block->setJustifyItems(1);
    EXPECT_EQ(flow(c), "hcenter>parent.hcenter top>b.bottom");

    // A block that centres its items vertically centres every child.
    setStyle(block, "align-items", "center");
    EXPECT_EQ(flow(b), "left>a.right vcenter>parent.vcenter");
}

TEST_F(HtmlFlowTest, AnInlineChildThatDoesNotFitWrapsBelowTheTallestOfTheLine)
{
    const UIWidgetPtr block = makeParent(DisplayBlock, Rect(0, 0, 100, 100));
    block->setPadding({ 0, 5, 0, 5 });
    block->setTextAlign(Fw::AlignLeft);
    const UIWidgetPtr a = add(block, "a", DisplayInline, Rect(5, 0, 40, 20));
    const UIWidgetPtr b = add(block, "b", DisplayInlineBlock, Rect(45, 0, 30, 40));
    const UIWidgetPtr c = add(block, "c", DisplayInline, Rect(75, 0, 30, 10));
    UIWidget* above = nullptr;
    EXPECT_FALSE(b->breaksInlineLine(above));
    EXPECT_TRUE(c->breaksInlineLine(above));
    EXPECT_EQ(above, b.get());
    EXPECT_EQ(flow(c), "left>parent.left top>b.bottom");

    // Outside a block container the line is measured from the siblings before.
    const UIWidgetPtr item = makeParent(DisplayListItem, Rect(0, 0, 100, 100));
    const UIWidgetPtr d = add(item, "d", DisplayInline, Rect(0, 0, 60, 20));
    const UIWidgetPtr e = add(item, "e", DisplayInline, Rect(60, 0, 30, 20));
    const UIWidgetPtr f = add(item, "f", DisplayInline, Rect(90, 0, 30, 20));
    const UIWidgetPtr g = add(item, "g", DisplayBlock, Rect(0, 20, 100, 20));
    EXPECT_EQ(flow(e), "left>d.right top>d.top");
    EXPECT_EQ(flow(f), "left>parent.left top>e.bottom");
    const FlowSiblings siblings = g->scanPrecedingSiblings(0);
    EXPECT_EQ(siblings.previous, f.get());
    EXPECT_EQ(siblings.previousIndex, 2);
    EXPECT_EQ(siblings.lineWidth, 120);
    EXPECT_EQ(siblings.lineTallest, d.get());
    EXPECT_EQ(flow(g), "left>parent.left top>d.bottom");
}

TEST_F(HtmlFlowTest, FloatsAndClearsTieToTheFloatsBefore)
{
    const UIWidgetPtr block = makeParent(DisplayBlock);
    const UIWidgetPtr left = add(block, "l", DisplayBlock, Rect(0, 0, 40, 50));
    left->setFloatType(FloatLeft);
    const UIWidgetPtr body = add(block, "body", DisplayBlock, Rect(40, 0, 100, 20));
    const UIWidgetPtr right = add(block, "r", DisplayBlock, Rect(160, 0, 40, 50));
    right->setFloatType(FloatInlineEnd);
    EXPECT_EQ(flow(left), "left>parent.left top>parent.top");
    EXPECT_EQ(flow(body), "left>l.right right>parent.right top>parent.top");
    // Beside the block that follows the left float.
    EXPECT_EQ(flow(right), "right>parent.right top>body.top");

    const UIWidgetPtr second = add(block, "l2", DisplayBlock, Rect(40, 20, 40, 30));
    second->setFloatType(FloatLeft);
    EXPECT_EQ(flow(second), "left>l.right top>l.top");

    // Both bottoms at 50: below the left float.
    const UIWidgetPtr floats = makeParent(DisplayBlock);
    const UIWidgetPtr l = add(floats, "fl", DisplayBlock, Rect(0, 0, 40, 50));
    l->setFloatType(FloatLeft);
    const UIWidgetPtr r = add(floats, "fr", DisplayBlock, Rect(160, 10, 40, 40));
    r->setFloatType(FloatRight);
    const UIWidgetPtr cleared = add(floats, "c", DisplayBlock);
    cleared->setClearType(ClearBoth);
    EXPECT_EQ(flow(cleared), "top>fl.bottom left>fl.right right>parent.right");
    r->setRect(Rect(160, 10, 40, 41));
    EXPECT_EQ(flow(cleared), "top>fr.bottom left>fl.right right>parent.right");
    cleared->setClearType(ClearRight);
    EXPECT_EQ(flow(cleared), "top>fr.bottom left>fl.right right>parent.right");
}

TEST_F(HtmlFlowTest, TablePartsStackAndLineUp)
{
    const UIWidgetPtr table = makeParent(DisplayTable);
    const UIWidgetPtr caption = add(table, "caption", DisplayTableCaption);
    const UIWidgetPtr body = add(table, "body", DisplayTableRowGroup);
    const UIWidgetPtr row = add(body, "row", DisplayTableRow);
    const UIWidgetPtr first = add(row, "first", DisplayTableCell);
    const UIWidgetPtr second = add(row, "second", DisplayTableCell);
    const UIWidgetPtr next = add(body, "next", DisplayTableRow);
    EXPECT_EQ(flow(caption), "left>parent.left right>parent.right top>parent.top");
    EXPECT_EQ(flow(body), "left>parent.left right>parent.right top>caption.bottom");
    EXPECT_EQ(flow(row), "left>parent.left right>parent.right top>parent.top");
    EXPECT_EQ(flow(next), "left>parent.left right>parent.right top>row.bottom");
    EXPECT_EQ(flow(first), "top>parent.top left>parent.left");
    EXPECT_EQ(flow(second), "top>parent.top left>first.right");
    // Floats do not count inside tables and flex boxes.
    second->setFloatType(FloatRight);
    EXPECT_EQ(flow(second), "top>parent.top left>first.right");

    const UIWidgetPtr flex = makeParent(DisplayFlex);
    const UIWidgetPtr item = add(flex, "item", DisplayBlock);
    EXPECT_EQ(flow(item), "");
    const UIWidgetPtr grid = makeParent(DisplayGrid);
    add(grid, "g1", DisplayBlock);
    const UIWidgetPtr g2 = add(grid, "g2", DisplayBlock);
    EXPECT_EQ(flow(g2), "left>g1.right top>g1.top");
}

TEST_F(HtmlFlowTest, PlacementAbsoluteAndMissingLayouts)
{
    const UIWidgetPtr block = makeParent(DisplayBlock);
    const UIWidgetPtr a = add(block, "a", DisplayTableCell);
    a->setPlacement("center");
    EXPECT_EQ(a->getPlacement(), Fw::AlignCenter);
    EXPECT_EQ(flow(a), "vcenter>parent.vcenter hcenter>parent.hcenter");
    a->setPlacement("bottom-right");
    EXPECT_EQ(flow(a), "right>parent.right bottom>parent.bottom");

    const UIWidgetPtr box = add(block, "box", DisplayBlock);
    box->setPositionType(PositionAbsolute);
    EXPECT_EQ(flow(box), "left>parent.left top>parent.top");
    box->setInset("right", "10px");
    box->setInset("bottom", "5%");
    EXPECT_EQ(flow(box), "right>parent.right bottom>parent.bottom");
    box->setInset("left", "0px");
    box->setInset("top", "2px");
    EXPECT_EQ(flow(box), "left>parent.left right>parent.right top>parent.top bottom>parent.bottom");

    // No anchors without an anchor layout, none for display none, none out of the flow.
    const UIWidgetPtr list = makeParent(DisplayBlock);
    const UIWidgetPtr item = add(list, "item", DisplayBlock);
    list->setLayout(std::make_shared<UIVerticalLayout>(list));
    EXPECT_EQ(flow(item), "-");
    const UIWidgetPtr hidden = add(block, "hidden", DisplayNone);
    EXPECT_EQ(flow(hidden), "");
    const UIWidgetPtr bar = add(block, "bar", DisplayBlock);
    bar->setInHtmlFlow(false);
    EXPECT_EQ(flow(bar), "");
    const UIWidgetPtr plain = makeWidget("plain");
    block->addChild(plain);
    plain->layoutHtmlFlow();
    EXPECT_EQ(anchorsOf(plain), "");
}

}

namespace {

class HtmlFlowPageTest : public HtmlPageTest
{
protected:
    // "x y width height" of a widget relative to the page widget "top".
    static std::string placeOf(const std::string& id)
    {
        const UIWidgetPtr widget = byId(id);
        const UIWidgetPtr top = byId("top");
        if (!widget || !top)
            return "missing";
        const Rect& r = widget->getRect();
        return std::to_string(r.x1 - top->getRect().x1) + " " + std::to_string(r.y1 - top->getRect().y1) + " " +
               std::to_string(r.width()) + " " + std::to_string(r.height());
    }

    void settlePage()
    {
        for (int pass = 0; pass < 16 && (!g_htmlTasks.empty() || g_htmlTasksPosted); ++pass)
            g_dispatcher.poll();
        settle();
    }
};

TEST_F(HtmlFlowPageTest, SmallPagesSettleIntoTheirRectangles)
{
    g_ui.getRootWidget()->setRect(Rect(0, 0, 800, 600));
    loadPage("<style>div { display: block; width: auto; height: auto; } #top { width: 200px; }"
             " .h20 { height: 20px; } .h30 { height: 30px; }"
             " .in { display: inline-block; width: 50px; height: 10px; } .row { text-align: left; }"
             " .narrow { width: 120px; }</style>"
             "<html><div id='top'><div id='a' class='h20'></div><div id='b' class='h30'></div>"
             "<div id='line' class='row narrow'><div id='i1' class='in'></div><div id='i2' class='in'></div>"
             "<div id='i3' class='in'></div></div></div></html>");
    settlePage();
    EXPECT_EQ(placeOf("a"), "0 0 200 20");
    EXPECT_EQ(placeOf("b"), "0 20 200 30");
    EXPECT_EQ(placeOf("line"), "0 50 120 20");
    EXPECT_EQ(placeOf("i1"), "0 50 50 10");
    EXPECT_EQ(placeOf("i2"), "50 50 50 10");
    EXPECT_EQ(placeOf("i3"), "0 60 50 10");
}

}

namespace {

TEST_F(HtmlFlowPageTest, TablesSettleIntoTheirGrid)
{
    g_ui.getRootWidget()->setRect(Rect(0, 0, 800, 600));
    loadPage("<style>div { display: block; width: auto; height: auto; } #top { width: 300px; }"
             " table { display: table; width: auto; height: auto; } tr { display: table-row; width: auto; height: auto; }"
             " td { display: table-cell; width: 40px; height: 15px; } td.wide { width: 100px; }</style>"
             "<html><div id='top'><table id='t'><tr id='r1'><td id='c11'></td><td id='c12' class='wide'></td></tr>"
             "<tr id='r2'><td id='c21'></td><td id='c22'></td></tr></table></div></html>");
    settlePage();
    EXPECT_EQ(placeOf("t"), "0 0 140 30");
    EXPECT_EQ(placeOf("c11"), "0 0 40 15");
    EXPECT_EQ(placeOf("c12"), "40 0 100 15");
    EXPECT_EQ(placeOf("c21"), "0 15 40 15");
    EXPECT_EQ(placeOf("c22"), "40 15 100 15");
}

}

namespace {

// The flex cases of the container tables, built from a page by the HTML
// manager and settled by the layout pass, give the same rectangles.
TEST_F(HtmlFlowPageTest, NestedFlexContainersOfAPageMatchTheContainerTables)
{
    g_ui.getRootWidget()->setRect(Rect(0, 0, 800, 600));
    loadPage("<style>#top { display: flex; flex-direction: column; width: 300px; height: 200px; }"
             " #row { display: flex; width: 300px; height: 100px; }"
             " #col { display: flex; flex-direction: column; width: 300px; height: 100px; }"
             " .item { width: 50px; height: 20px; } #b { order: -1; }"
             " #d { width: auto; height: 20px; } #e { width: 50px; height: 20px; align-self: center; }</style>"
             "<html><div id='top'><div id='row'><div id='a' class='item'></div><div id='b' class='item'></div>"
             "<div id='c' class='item'></div></div><div id='col'><div id='d'></div><div id='e'></div></div>"
             "</div></html>");
    settlePage();
    EXPECT_EQ(placeOf("row"), "0 0 300 100");
    EXPECT_EQ(placeOf("a"), "50 0 50 20");
    EXPECT_EQ(placeOf("b"), "0 0 50 20");
    EXPECT_EQ(placeOf("c"), "100 0 50 20");
    EXPECT_EQ(placeOf("col"), "0 100 300 100");
    EXPECT_EQ(placeOf("d"), "0 100 300 20");
    EXPECT_EQ(placeOf("e"), "125 120 50 20");
}

}
