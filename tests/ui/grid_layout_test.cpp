#include "widgettest.h"

#include "resources/kvml_test_helpers.h"
#include "script/api/ui/layoutapi.h"
#include "ui/layout/uigridlayout.h"

using kvmltest::parseNode;

namespace {

class GridLayoutTest : public WidgetTest
{
protected:
    // Padding rectangle (2, 2) to (101, 201): 100 wide.
    void SetUp() override
    {
        WidgetTest::SetUp();
        parent = makeWidget("parent", Rect::fromCorners(0, 0, 103, 203));
        parent->setPadding({ 2, 2, 2, 2 });
        grid = std::make_shared<UIGridLayout>(nullptr);
        parent->setLayout(grid);
    }

    UIWidgetList addChildren(int count)
    {
        UIWidgetList list;
        for (int i = 0; i < count; ++i)
            list.push_back(makeChild(parent, "c" + std::to_string(i), Rect(500, 500, 1, 1)));
        return list;
    }

    UIWidgetPtr parent;
    std::shared_ptr<UIGridLayout> grid;
};

}

TEST_F(GridLayoutTest, InitialValuesStackOneColumnOfSixteenPixelCells)
{
    const auto children = addChildren(3);
    EXPECT_EQ(children[0]->getRect(), Rect(2, 2, 16, 16));
    EXPECT_EQ(children[2]->getRect(), Rect(2, 2 + 32, 16, 16));
}

TEST_F(GridLayoutTest, FlowFitsColumnsToTheWidth)
{
    const auto children = addChildren(7);
    grid->applyStyle(parseNode("layout\n  cell-size: 30 30\n  cell-spacing: 5\n  flow: true\n"));
    EXPECT_EQ(grid->getNumColumns(), 3);
    EXPECT_EQ(grid->getNumLines(), 3);
    EXPECT_EQ(children[1]->getRect(), Rect(2 + 35, 2, 30, 30));
    EXPECT_EQ(children[4]->getRect(), Rect(2 + 35, 2 + 35, 30, 30));
    EXPECT_EQ(children[6]->getRect(), Rect(2, 2 + 70, 30, 30));

    // Hidden children count for the lines but take no cell: ten children,
    // nine of them visible, make four lines.
    children[0]->setVisible(false);
    children[0]->setRect(Rect(1, 1, 1, 1));
    const auto extra = addChildren(3);
    EXPECT_EQ(grid->getNumLines(), 4);
    EXPECT_EQ(children[0]->getRect(), Rect(1, 1, 1, 1));
    EXPECT_EQ(children[1]->getRect(), Rect(2, 2, 30, 30));

    // Auto spacing stretches the three columns over the 100 pixels, rows too.
    children[0]->setVisible(true);
    for (const auto& widget : extra)
        widget->destroy();
    grid->applyStyle(parseNode("layout\n  cell-spacing: 0\n  auto-spacing: true\n"));
    EXPECT_EQ(grid->getNumColumns(), 3);
    EXPECT_EQ(children[2]->getRect(), Rect(2 + 70, 2, 30, 30));
    EXPECT_EQ(children[3]->getRect(), Rect(2, 2 + 35, 30, 30));

    // No cell width: the stored columns hold.
    grid->setAutoSpacing(false);
    grid->setCellSpacing(5);
    grid->setCellWidth(0);
    EXPECT_EQ(grid->getNumColumns(), 3);
    EXPECT_EQ(children[4]->getRect().x1, 2 + 5);
    EXPECT_EQ(children[4]->getRect().y1, 2 + 35);
}

TEST_F(GridLayoutTest, AFlowPlacesEveryChildAtAnyWidth)
{
    // 300 columns of 10 pixels: more than the stored count can hold.
    parent->setRect(Rect::fromCorners(0, 0, 3003, 203));
    const auto children = addChildren(301);
    grid->applyStyle(parseNode("layout\n  cell-size: 10 10\n  cell-spacing: 0\n  flow: true\n"));
    EXPECT_EQ(grid->getNumColumns(), 255);
    EXPECT_EQ(grid->getNumLines(), 2);
    EXPECT_EQ(children[299]->getRect(), Rect(2 + 2990, 2, 10, 10));
    EXPECT_EQ(children[300]->getRect(), Rect(2, 12, 10, 10));

    // Narrower than one cell: one column, still every child.
    parent->setRect(Rect::fromCorners(0, 0, 8, 203));
    EXPECT_EQ(children[2]->getRect(), Rect(2, 2 + 20, 10, 10));
    EXPECT_EQ(children[19]->getRect(), Rect(2, 2 + 190, 10, 10));
}

TEST_F(GridLayoutTest, LinesLimitThePlacedChildren)
{
    grid->setNumLines(2);
    grid->setCellSize(Size(20, 20));
    grid->setNumColumns(3);
    const auto children = addChildren(7);
    EXPECT_EQ(children[5]->getRect(), Rect(42, 22, 20, 20));
    EXPECT_EQ(children[6]->getRect(), Rect(500, 500, 1, 1));

    // Margins shrink the cell.
    grid->setNumLines(0);
    grid->setCellSize(Size(34, 34));
    children[0]->setMargin({ 2, 2, 2, 2 });
    parent->updateLayout();
    EXPECT_EQ(children[0]->getRect(), Rect(4, 4, 30, 30));
}

TEST_F(GridLayoutTest, FitChildrenMakesTheParentAsHighAsItsRows)
{
    addChildren(7);
    grid->applyStyle(parseNode("layout\n  num-columns: 3\n  cell-height: 20\n  cell-spacing: 5\n  fit-children: true\n"));
    settle();
    EXPECT_EQ(parent->getRect(), Rect::fromCorners(0, 0, 103, 73));

    for (const auto& child : UIWidgetList(parent->getChildren()))
        child->setVisible(false);
    parent->updateLayout();
    settle();
    EXPECT_EQ(parent->getRect().height(), 4);
}

TEST_F(GridLayoutTest, BadStyleValuesStopAfterTheKeysBefore)
{
    struct Case
    {
        const char* style;
        const char* error;
    };
    const Case cases[] = {
        { "cell-spacing: 7\n    cell-size: abc\n", "failed to cast node value 'abc' to type 'TSize<int>'" },
        { "cell-spacing: 7\n    flow: maybe\n", "failed to cast node value 'maybe' to type 'bool'" },
        { "cell-spacing: 7\n    num-lines: 1.5\n", "failed to cast node value '1.5' to type 'int'" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        auto widget = makeWidget("w", Rect(0, 0, 50, 50));
        LogCapture log;
        widget->applyStyle(parseNode(std::string("W\n  layout:\n    type: grid\n    ") + c.style));
        EXPECT_TRUE(contains(log.text(), c.error)) << log.text();
        ASSERT_TRUE(widget->getLayout() && widget->getLayout()->isUIGridLayout());
        EXPECT_EQ(std::static_pointer_cast<UIGridLayout>(widget->getLayout())->getCellSpacing(), 7);
    }
}

TEST_F(GridLayoutTest, ScriptsCreateAndSetLayouts)
{
    script::registerLayoutApi();
    addChildren(4);
    setGlobal("parent", parent);
    ASSERT_EQ(run("local grid = UIGridLayout.create(parent)\n"
                  "parent:setLayout(grid)\n"
                  "grid:setCellSize({ width = 20, height = 10 })\n"
                  "grid:setFlow(true)\n"
                  "local row = UIHorizontalLayout.create(parent)\n"
                  "row:setSpacing(-1)\n"
                  "return grid:getNumColumns(), grid:getNumLines(), grid:getCellSize().height, grid:isUIGridLayout(),\n"
                  "  row:isUIBoxLayout(), row:isUIHorizontalLayout(), UIVerticalLayout.create(parent):isUIVerticalLayout(),\n"
                  "  grid:getParentWidget() == parent"),
              8);
    EXPECT_TRUE(g_lua.popBoolean());
    EXPECT_TRUE(g_lua.popBoolean());
    EXPECT_TRUE(g_lua.popBoolean());
    EXPECT_TRUE(g_lua.popBoolean());
    EXPECT_TRUE(g_lua.popBoolean());
    EXPECT_EQ(g_lua.popInteger(), 10);
    EXPECT_EQ(g_lua.popInteger(), 1);
    EXPECT_EQ(g_lua.popInteger(), 5); // (100 + 0) / 20
    ASSERT_TRUE(parent->getLayout()->isUIGridLayout());
}
