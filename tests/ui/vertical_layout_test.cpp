#include "widgettest.h"

#include "ui/layout/uiverticallayout.h"

namespace {

class VerticalLayoutTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        parent = makeWidget("parent", Rect::fromCorners(0, 0, 99, 199));
        parent->setPadding({ 5, 5, 5, 5 });
        layout = std::make_shared<UIVerticalLayout>(nullptr);
        parent->setLayout(layout);
    }

    UIWidgetPtr parent;
    std::shared_ptr<UIVerticalLayout> layout;
};

}

TEST_F(VerticalLayoutTest, ChildrenStackTopDownAndTheParentFitsThemOnePassLater)
{
    auto first = makeChild(parent, "first", Rect(0, 0, 10, 20));
    auto hidden = makeChild(parent, "hidden", Rect(1, 2, 3, 4));
    hidden->setVisible(false);
    hidden->setRect(Rect(1, 2, 3, 4));
    auto second = makeChild(parent, "second", Rect(0, 0, 10, 20));
    layout->setSpacing(2);
    layout->setFitChildren(true);
    EXPECT_EQ(first->getRect(), Rect::fromCorners(5, 5, 94, 24));
    EXPECT_EQ(second->getRect(), Rect::fromCorners(5, 27, 94, 46));
    EXPECT_EQ(hidden->getRect(), Rect(1, 2, 3, 4));
    EXPECT_EQ(parent->getRect(), Rect::fromCorners(0, 0, 99, 199));
    settle();
    EXPECT_EQ(parent->getRect(), Rect::fromCorners(0, 0, 99, 51));

    // From the bottom up the last child ends one pixel above the inner edge.
    layout->setFitChildren(false);
    parent->setRect(Rect::fromCorners(0, 0, 99, 199));
    layout->setAlignBottom(true);
    EXPECT_EQ(second->getRect(), Rect::fromCorners(5, 174, 94, 193));
    EXPECT_EQ(first->getRect(), Rect::fromCorners(5, 152, 94, 171));
}

TEST_F(VerticalLayoutTest, FixedSizeChildrenKeepTheirWidthAndCentreUnlessAlignedLeft)
{
    // Fixed before it joins: the layout places a child as soon as it is added.
    auto fixed = makeWidget("fixed", Rect(0, 0, 30, 10));
    fixed->setFixedSize(true);
    parent->addChild(fixed);
    auto stretched = makeChild(parent, "stretched", Rect(0, 0, 30, 10));
    stretched->setMargin({ 0, 20, 0, 10 });
    parent->updateLayout();
    // Available width 90 from x 5.
    EXPECT_EQ(fixed->getRect(), Rect(5 + 30, 5, 30, 10));
    EXPECT_EQ(stretched->getRect(), Rect(5 + 15, 15, 60, 10));
}
