#include "widgettest.h"

#include "resources/kvml_test_helpers.h"
#include "ui/layout/uihorizontallayout.h"

using kvmltest::parseNode;

namespace {

class BoxLayoutTest : public WidgetTest
{
protected:
    // A row whose padding rectangle is (5, 5) to (194, 35): 31 high.
    void SetUp() override
    {
        WidgetTest::SetUp();
        parent = makeWidget("parent", Rect::fromCorners(0, 0, 199, 40));
        parent->setPadding({ 5, 5, 5, 5 });
        layout = std::make_shared<UIHorizontalLayout>(nullptr);
        parent->setLayout(layout);
    }

    UIWidgetPtr child(const std::string& id, const Rect& rect, bool fixed = false, const EdgeSizes& margin = {})
    {
        // Set up before it joins: the layout places a child as soon as it is added.
        auto widget = makeWidget(id, rect);
        widget->setFixedSize(fixed);
        widget->setMargin(margin);
        parent->addChild(widget);
        return widget;
    }

    UIWidgetPtr parent;
    std::shared_ptr<UIHorizontalLayout> layout;
};

// Counts its runs and asks for one more update from inside the first.
class CountingLayout : public UILayout
{
public:
    using UILayout::UILayout;
    int runs{ 0 };
    int nestedRequests{ 1 };

protected:
    bool internalUpdate() override
    {
        ++runs;
        if (runs == 1) {
            for (int i = 0; i < nestedRequests; ++i)
                update();
        }
        return false;
    }
};

}

TEST_F(BoxLayoutTest, RowsSizeTheirChildrenVertically)
{
    struct Case
    {
        const char* name;
        bool fixed;
        EdgeSizes margin;
        Rect expected;
    };
    // Children keep the default centred text alignment. The first child
    // starts at P.left plus its left margin.
    const Case cases[] = {
        { "fixed: 5 below the top", true, {}, Rect(5, 10, 10, 20) },
        { "fixed with margins", true, { 4, 0, 1, 2 }, Rect(7, 8, 10, 20) },
        { "stretched with mt 3: H - 3 high at P.top + 1", false, { 3, 0, 0, 0 }, Rect(5, 6, 10, 28) },
        { "stretched with margins", false, { 2, 0, 4, 3 }, Rect(8, 8, 10, 25) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        parent->destroyChildren();
        auto widget = child("c", Rect(50, 50, 10, 20), c.fixed, c.margin);
        layout->update();
        EXPECT_EQ(widget->getRect(), c.expected);
    }

    // A fixed child taller than the row stays at its top.
    parent->destroyChildren();
    auto tall = child("tall", Rect(0, 0, 10, 50), true);
    layout->update();
    EXPECT_EQ(tall->getRect().y1, 5);
}

TEST_F(BoxLayoutTest, RowsPlaceChildrenAlongTheCursor)
{
    auto first = child("first", Rect(0, 0, 10, 20), true, { 0, 3, 0, 2 });
    auto hidden = child("hidden", Rect(1, 2, 3, 4), true);
    hidden->setVisible(false);
    hidden->setRect(Rect(1, 2, 3, 4));
    auto second = child("second", Rect(0, 0, 20, 20), true);
    layout->setSpacing(4);
    EXPECT_EQ(first->getRect().x1, 7);
    EXPECT_EQ(second->getRect().x1, 7 + 10 + 3 + 4);
    EXPECT_EQ(hidden->getRect(), Rect(1, 2, 3, 4));

    // Spacing -1 overlaps neighbours by one pixel.
    layout->setSpacing(-1);
    EXPECT_EQ(second->getRect().x1, first->getRect().x2 + 3);
    first->setMargin({});
    layout->update();
    EXPECT_EQ(second->getRect().x1, first->getRect().x2);

    // The virtual offset moves every child against it.
    parent->setVirtualOffset(Point(3, 2));
    layout->update();
    EXPECT_EQ(first->getRect().topLeft(), Point(2, 8));
}

TEST_F(BoxLayoutTest, RightAlignedRowsEndOnePixelInside)
{
    parent->setPadding({});
    parent->setRect(Rect::fromCorners(0, 0, 99, 19));
    auto only = child("only", Rect(0, 0, 10, 10), true);
    layout->setAlignRight(true);
    EXPECT_EQ(only->getRect().x1, 89);
    EXPECT_EQ(only->getRect().x2, 98);

    auto second = child("second", Rect(0, 0, 5, 10), true, { 0, 2, 0, 1 });
    layout->setSpacing(3);
    // From the last child back: second covers 92..96, then only 78..87.
    EXPECT_EQ(second->getRect().x1, 99 - 5 - 2);
    EXPECT_EQ(only->getRect().x1, 99 - 5 - 2 - 1 - 3 - 10);
}

TEST_F(BoxLayoutTest, FitChildrenResizesTheParentOnePassLater)
{
    parent->setPadding({ 0, 4, 0, 4 });
    for (const char* id : { "a", "b", "c" })
        child(id, Rect(0, 0, 10, 10), true);
    layout->setSpacing(2);
    layout->setFitChildren(true);
    EXPECT_EQ(parent->getRect().width(), 200);
    settle();
    EXPECT_EQ(parent->getRect(), Rect::fromCorners(0, 0, 41, 40));

    for (const auto& widget : UIWidgetList(parent->getChildren()))
        widget->setVisible(false);
    layout->update();
    settle();
    EXPECT_EQ(parent->getRect().width(), 6);
}

TEST_F(BoxLayoutTest, StyleKeysUpdateInOrderAndKeepTheirLowBits)
{
    auto a = child("a", Rect(0, 0, 10, 10), true);
    auto b = child("b", Rect(0, 0, 10, 10), true);
    layout->applyStyle(parseNode("layout\n  spacing: 300\n  align-right: true\n"));
    EXPECT_EQ(layout->getSpacing(), 44);
    EXPECT_TRUE(layout->isAlignRight());
    EXPECT_EQ(b->getRect().x2, 193);
    EXPECT_EQ(a->getRect().x2, 193 - 10 - 44);

    // A bad value stops the style; keys before it keep their effect.
    EXPECT_THROW(layout->applyStyle(parseNode("layout\n  fit-children: true\n  spacing: x\n")), KVMLException);
    EXPECT_TRUE(layout->isFitChildren());
    EXPECT_EQ(layout->getSpacing(), 44);
    try {
        layout->applyStyle(parseNode("layout\n  spacing: x\n"));
    } catch (const KVMLException& e) {
        EXPECT_TRUE(contains(e.what(), "failed to cast node value 'x' to type 'int'")) << e.what();
    }

    // A widget style makes the layout from its type.
    auto row = makeWidget("row", Rect(0, 0, 50, 10));
    row->applyStyle(parseNode("Row\n  layout:\n    type: horizontalBox\n    spacing: 3\n"));
    ASSERT_TRUE(row->getLayout());
    EXPECT_TRUE(row->getLayout()->isUIHorizontalLayout());
    EXPECT_TRUE(row->getLayout()->isUIBoxLayout());
    EXPECT_FALSE(row->getLayout()->isUIVerticalLayout());
    EXPECT_EQ(std::static_pointer_cast<UIHorizontalLayout>(row->getLayout())->getSpacing(), 3);
}

TEST_F(BoxLayoutTest, UpdatesAreScheduledOnceAndSkippedWhileDisabled)
{
    auto counting = std::make_shared<CountingLayout>(nullptr);
    counting->nestedRequests = 3;
    parent->setLayout(counting);
    settle();
    counting->runs = 0;
    counting->update();
    EXPECT_EQ(counting->runs, 1);
    settle();
    EXPECT_EQ(counting->runs, 2);
    settle();
    EXPECT_EQ(counting->runs, 2);

    // Disabled: neither form runs, and enabling replays nothing.
    counting->disableUpdates();
    counting->disableUpdates();
    counting->update();
    counting->updateLater();
    settle();
    counting->enableUpdates();
    counting->update();
    EXPECT_TRUE(counting->isUpdateDisabled());
    counting->enableUpdates();
    settle();
    EXPECT_FALSE(counting->isUpdateDisabled());
    EXPECT_EQ(counting->runs, 2);
    counting->enableUpdates(); // never below 0
    EXPECT_FALSE(counting->isUpdateDisabled());

    // Without a parent every update is ignored.
    auto orphan = std::make_shared<CountingLayout>(nullptr);
    orphan->update();
    orphan->updateLater();
    settle();
    EXPECT_EQ(orphan->runs, 0);

    // Deferring needs a shared owner: the error reaches the caller.
    CountingLayout unowned(parent);
    EXPECT_THROW(unowned.updateLater(), std::bad_weak_ptr);
    unowned.setParent(nullptr);
}
