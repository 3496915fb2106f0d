#include "flex_fixture.h"

#include "app/core/clock.h"
#include "ui/layout/uianchorlayout.h"
#include "ui/layout/uiverticallayout.h"

#include <chrono>

// Outside the anonymous namespace: scripts know it by its class name.
class LayoutOwner : public UIWidget
{
public:
    bool sawUpdating{ false };
    void onLayoutUpdate() override { sawUpdating = getLayout()->isUpdating(); }
};

namespace {

// Counts the placement passes of an anchor layout.
class CountingAnchorLayout : public UIAnchorLayout
{
public:
    using UIAnchorLayout::UIAnchorLayout;
    int passes{ 0 };

protected:
    bool internalUpdate() override
    {
        ++passes;
        return UIAnchorLayout::internalUpdate();
    }
};

// Counts the placement passes of a vertical box, shared by a whole tree.
class CountingVerticalLayout : public UIVerticalLayout
{
public:
    CountingVerticalLayout(UIWidgetPtr parent, int& passes) : UIVerticalLayout(std::move(parent)), m_passes(passes) {}

protected:
    bool internalUpdate() override
    {
        ++m_passes;
        return UIVerticalLayout::internalUpdate();
    }

private:
    int& m_passes;
};

class LayoutSettleTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        parent = makeWidget("parent", Rect(0, 0, 300, 300));
        layout = std::make_shared<CountingAnchorLayout>(parent);
        parent->setLayout(layout);
    }

    // Polls the dispatcher until the flag is set or a second has gone by.
    static bool pollUntil(const bool& flag)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (!flag && std::chrono::steady_clock::now() < deadline) {
            g_clock.update();
            g_dispatcher.poll();
        }
        return flag;
    }

    static size_t count(const std::string& text, const std::string& part)
    {
        size_t found = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++found;
        return found;
    }

    UIWidgetPtr parent;
    std::shared_ptr<CountingAnchorLayout> layout;
};

}

TEST_F(LayoutSettleTest, CrossEdgeCyclesSettleLogOnceAndLeaveTheDispatcherRunning)
{
    struct Case
    {
        const char* name;
        Fw::AnchorEdge edge;
        Fw::AnchorEdge facing;
    };
    for (const Case c : { Case{ "horizontal", Fw::AnchorLeft, Fw::AnchorRight },
                          Case{ "vertical", Fw::AnchorTop, Fw::AnchorBottom } }) {
        auto a = makeChild(parent, "a", Rect(0, 0, 10, 10));
        auto b = makeChild(parent, "b", Rect(0, 0, 10, 10));
        settle();
        layout->passes = 0;
        LogCapture log;
        a->addAnchor(c.edge, "b", c.facing);
        b->addAnchor(c.edge, "a", c.facing);

        bool ran = false;
        g_dispatcher.scheduleEvent([&ran] { ran = true; }, 100);
        ASSERT_TRUE(pollUntil(ran)) << c.name;
        const Rect placedA = a->getRect(), placedB = b->getRect();
        settle();
        EXPECT_EQ(a->getRect(), placedA) << c.name;
        EXPECT_EQ(b->getRect(), placedB) << c.name;
        EXPECT_LT(layout->passes, 3 * UILayout::MaxMergedPasses) << c.name;
        EXPECT_EQ(count(log.text(), "is recursively anchored to itself, please fix this"), 1u) << c.name << log.text();

        // The cycle's children stay put when the parent resizes ...
        parent->resize(400, 400);
        settle();
        EXPECT_EQ(a->getRect(), placedA) << c.name;
        // ... until its anchors change.
        b->addAnchor(c.edge, "parent", c.edge);
        settle();
        EXPECT_EQ(c.edge == Fw::AnchorLeft ? b->getRect().x1 : b->getRect().y1, 0) << c.name;
        EXPECT_EQ(count(log.text(), "is recursively anchored to itself"), 1u) << c.name;
        a->destroy();
        b->destroy();
    }
}

TEST_F(LayoutSettleTest, AMoveDuringAPassIsMergedIntoIt)
{
    // The layout is still running when its owner hears of it.
    g_lua.registerClass("LayoutOwner", "UIWidget");
    const auto owner = track(std::make_shared<LayoutOwner>());
    owner->setRect(Rect(0, 0, 300, 300));
    const auto ownLayout = std::make_shared<CountingAnchorLayout>(owner);
    owner->setLayout(ownLayout);
    auto first = makeChild(owner, "first", Rect(0, 0, 20, 10));
    auto second = makeChild(owner, "second", Rect(0, 0, 20, 10));
    settle();
    ownLayout->passes = 0;
    ownLayout->disableUpdates();
    first->addAnchor(Fw::AnchorTop, "parent", Fw::AnchorTop);
    second->addAnchor(Fw::AnchorTop, "first", Fw::AnchorBottom);
    ownLayout->enableUpdates();
    owner->updateLayout();
    EXPECT_EQ(second->getRect().y1, 9);
    EXPECT_TRUE(owner->sawUpdating);
    // The move asked for one more pass, run at once: nothing waits for the
    // next turn.
    EXPECT_EQ(ownLayout->passes, 2);
    settle();
    EXPECT_EQ(ownLayout->passes, 2);
}

TEST_F(LayoutSettleTest, ARowChainLongerThanTheStackAllowsIsPlaced)
{
    constexpr int Rows = 20000;
    layout->disableUpdates();
    for (int i = 0; i < Rows; ++i) {
        auto row = makeChild(parent, {}, Rect(0, 0, 10, 3));
        // Each row hangs under the next, so the map order starts deep.
        row->addAnchor(Fw::AnchorBottom, i == 0 ? "parent" : "prev", i == 0 ? Fw::AnchorBottom : Fw::AnchorTop);
    }
    layout->enableUpdates();
    parent->updateLayout();
    EXPECT_EQ(parent->getChildByIndex(1)->getRect().y2, 299);
    EXPECT_EQ(parent->getChildByIndex(Rows)->getRect().y2, 299 - 2 * (Rows - 1));
    EXPECT_EQ(parent->getChildByIndex(Rows)->getChildIndex(), Rows);
}

TEST_F(LayoutSettleTest, ACentreAnchorOfAnAbsoluteChildIgnoresItsRightOffset)
{
    // The containing block is the positioned grandparent; the centre has no
    // side of its own, so it centres in the layout's parent.
    auto block = makeWidget("block", Rect(0, 0, 400, 400));
    block->setPositionType(PositionRelative);
    block->addChild(parent);
    parent->setRect(Rect(100, 100, 100, 100));
    auto dot = makeChild(parent, "dot", Rect(0, 0, 10, 10));
    dot->setPositionType(PositionAbsolute);
    dot->setRight(30);
    dot->centerIn("parent");
    EXPECT_EQ(dot->getRect(), Rect(145, 145, 10, 10));
    block->destroy();
}

using FlexOverflowTest = FlexTest;

TEST_F(FlexOverflowTest, FlexEndOverflowKeepsItsLeadingOffsetAfterTheGeometryEvents)
{
    auto container = box(nullptr, "container", "display: flex; justify-content: flex-end; width: 100px; height: 100px");
    box(container, "a", "flex-shrink: 0; width: 80px; height: 20px");
    box(container, "b", "flex-shrink: 0; width: 80px; height: 20px");
    container->layoutFlex();
    ASSERT_EQ(rects(container), "a -60 0 80 20, b 20 0 80 20");
    // The deferred geometry events must not pull the first item back inside.
    settle();
    EXPECT_EQ(rects(container), "a -60 0 80 20, b 20 0 80 20");
    container->getChildById("a")->setVisible(false);
    container->getChildById("a")->setVisible(true);
    settle();
    EXPECT_EQ(container->getChildById("a")->getRect().x1 - container->getRect().x1, -60);
    container->destroy();
}

TEST_F(FlexOverflowTest, ChangingTheDisplaySchedulesTheRelayoutOfThePage)
{
    auto page = box(nullptr, "page", "width: 200px; height: 200px");
    auto item = box(page, "item", "width: 50px; height: 20px");
    settle();
    ASSERT_FALSE(item->hasProperty(FlagHtmlRelayoutPending));
    item->setDisplay(DisplayInlineBlock);
    EXPECT_TRUE(item->hasProperty(FlagHtmlRelayoutPending));
    settle();
    EXPECT_FALSE(item->hasProperty(FlagHtmlRelayoutPending));
    page->destroy();
}

TEST_F(LayoutSettleTest, NestedFittingBoxesSettleInPassesLinearInTheirDepth)
{
    // Each box fits its one child, which has a top margin: every level grows
    // the one above it. Building and settling take a few passes a box, whatever
    // the depth (a fit served one level a turn took about 27 D squared in all).
    for (const int depth : { 8, 32, 128 }) {
        int passes = 0;
        auto root = makeWidget("root", Rect(0, 0, 100, 5000));
        std::vector<UIWidgetPtr> boxes;
        UIWidgetPtr box = root;
        for (int level = 0; level < depth; ++level) {
            auto boxLayout = std::make_shared<CountingVerticalLayout>(nullptr, passes);
            boxLayout->setFitChildren(true);
            box->setLayout(boxLayout);
            boxes.push_back(box);
            auto inner = makeWidget({}, Rect(0, 0, 10, level + 1 == depth ? 10 : 1));
            inner->setMargin({ 1, 0, 0, 0 });
            box->addChild(inner);
            box = inner;
        }
        for (int turn = 0; turn < 4 * depth + 8; ++turn)
            g_dispatcher.poll();
        for (int level = 0; level < depth; ++level)
            EXPECT_EQ(boxes[level]->getHeight(), 10 + depth - level) << "depth " << depth << ", level " << level;
        EXPECT_EQ(boxes.back()->getChildByIndex(1)->getRect().y1, root->getRect().y1 + depth) << depth;
        EXPECT_LE(passes, 10 * depth) << depth;
        root->destroy();
    }
}
