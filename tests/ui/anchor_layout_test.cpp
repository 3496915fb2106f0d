#include "widgettest.h"

#include "ui/layout/uianchorlayout.h"

namespace {

class AnchorLayoutTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        parent = makeWidget("parent", Rect(100, 100, 200, 100));
        parent->setPadding({ 4, 6, 8, 10 });
        setGlobal("parent", parent);
        run("updates = 0 function parent:onLayoutUpdate() updates = updates + 1 end");
    }

    UIWidgetPtr child(const std::string& id, const Rect& rect)
    {
        auto widget = makeChild(parent, id, rect);
        return widget;
    }

    int updates() { return std::stoi(runString("return tostring(updates)")); }

    UIAnchorLayoutPtr layout() { return std::static_pointer_cast<UIAnchorLayout>(parent->getLayout()); }

    UIWidgetPtr parent;
};

}

TEST_F(AnchorLayoutTest, FillTakesThePaddingRectangleInsetByMarginsAndScrolled)
{
    auto panel = child("panel", Rect(0, 0, 10, 10));
    panel->setMargin({ 1, 2, 3, 4 });
    parent->setVirtualOffset({ 5, 7 });
    panel->fill("parent");
    // Padding area 110..293 x 104..191, scrolled by (5, 7).
    EXPECT_EQ(panel->getRect(), Rect::fromCorners(110 - 5 + 4, 104 - 7 + 1, 293 - 5 - 2, 191 - 7 - 3));
    EXPECT_EQ(panel->getAnchors(), std::vector<Fw::AnchorEdge>({ Fw::AnchorLeft, Fw::AnchorRight, Fw::AnchorTop, Fw::AnchorBottom }));
}

TEST_F(AnchorLayoutTest, OneEdgeMovesAndTwoOppositeEdgesStretch)
{
    auto label = child("label", Rect(0, 0, 30, 12));
    label->addAnchor(Fw::AnchorLeft, "parent", Fw::AnchorLeft);
    EXPECT_EQ(label->getRect(), Rect(110, 0, 30, 12));
    label->addAnchor(Fw::AnchorRight, "parent", Fw::AnchorRight);
    EXPECT_EQ(label->getRect(), Rect::fromCorners(110, 0, 293, 11));

    // Odd sizes centre with truncating division.
    auto box = child("box", Rect(0, 0, 11, 6));
    box->centerIn("parent");
    const int centreX = 110 + (293 - 110) / 2, centreY = 104 + (191 - 104) / 2;
    EXPECT_EQ(box->getRect(), Rect::fromCorners(centreX - 5, centreY - 2, centreX - 5 + 10, centreY - 2 + 5));
}

TEST_F(AnchorLayoutTest, AnUnchangedAnchorUpdatesNothingAndNoneAddsNothing)
{
    auto label = child("label", Rect(0, 0, 30, 12));
    const int before = updates();
    label->addAnchor(Fw::AnchorTop, "parent", Fw::AnchorTop);
    EXPECT_EQ(updates(), before + 1);
    label->addAnchor(Fw::AnchorTop, "parent", Fw::AnchorTop);
    EXPECT_EQ(updates(), before + 1);
    label->addAnchor(Fw::AnchorTop, "parent", Fw::AnchorBottom);
    EXPECT_EQ(updates(), before + 2);
    EXPECT_EQ(label->getAnchorType(Fw::AnchorTop), Fw::AnchorBottom);

    // An anchor to "none" is never added, but the group is made.
    auto other = child("other", Rect(0, 0, 5, 5));
    const int withOther = updates();
    EXPECT_FALSE(other->isAnchored());
    other->addAnchor(Fw::AnchorLeft, "none", Fw::AnchorLeft);
    EXPECT_TRUE(other->isAnchored());
    EXPECT_TRUE(other->getAnchors().empty());
    EXPECT_EQ(updates(), withOther);

    // Removing an edge keeps it, hooked to nothing, and it places nothing.
    label->removeAnchor(Fw::AnchorTop);
    EXPECT_EQ(label->getAnchors(), std::vector<Fw::AnchorEdge>({ Fw::AnchorTop }));
    EXPECT_EQ(label->getAnchorType(Fw::AnchorTop), Fw::AnchorNone);
    label->removeAnchor(Fw::AnchorLeft);
    EXPECT_EQ(label->getAnchors().size(), 1u);
    label->setRect(Rect(1, 1, 30, 12));
    parent->updateLayout();
    EXPECT_EQ(label->getRect(), Rect(1, 1, 30, 12));

    label->breakAnchors();
    EXPECT_FALSE(label->isAnchored());
}

TEST_F(AnchorLayoutTest, CyclesAreReportedOnceAndPlacementGoesOn)
{
    auto a = child("a", Rect(0, 0, 10, 10));
    auto b = child("b", Rect(0, 0, 10, 10));
    // Made while updates are held, so the cycle shows in one pass.
    layout()->disableUpdates();
    a->addAnchor(Fw::AnchorTop, "b", Fw::AnchorBottom);
    b->addAnchor(Fw::AnchorTop, "a", Fw::AnchorBottom);
    layout()->enableUpdates();
    LogCapture log;
    parent->updateLayout();
    const std::string text = log.text();
    const std::string line = "is recursively anchored to itself, please fix this";
    ASSERT_NE(text.find(line), std::string::npos) << text;
    EXPECT_EQ(text.find(line, text.find(line) + 1), std::string::npos) << text;
    EXPECT_TRUE(contains(text, "of parent widget 'parent'"));

    // Anchoring to itself is the smallest cycle; it never loops.
    auto self = child("self", Rect(0, 0, 10, 10));
    LogCapture selfLog;
    self->addAnchor(Fw::AnchorLeft, "self", Fw::AnchorRight);
    EXPECT_TRUE(contains(selfLog.text(), "Child 'self' of parent widget 'parent' is recursively anchored to itself"));
}

TEST_F(AnchorLayoutTest, HookedSiblingsArePlacedFirstWhateverTheOrder)
{
    // Several chains, so that some hooked siblings come late in the map.
    std::vector<UIWidgetPtr> chain;
    for (int i = 0; i < 12; ++i)
        chain.push_back(child("item" + std::to_string(i), Rect(0, 0, 20, 10)));
    layout()->disableUpdates();
    for (int i = 0; i < 12; ++i) {
        if (i == 0)
            chain[0]->addAnchor(Fw::AnchorTop, "parent", Fw::AnchorTop);
        else
            chain[i]->addAnchor(Fw::AnchorTop, "prev", Fw::AnchorBottom);
        chain[i]->addAnchor(Fw::AnchorLeft, "parent", Fw::AnchorLeft);
    }
    layout()->enableUpdates();
    parent->updateLayout();
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(chain[i]->getRect(), Rect(110, 104 + 9 * i, 20, 10)) << i;

    // Missing targets place nothing along that edge.
    auto lost = child("lost", Rect(3, 3, 5, 5));
    lost->addAnchor(Fw::AnchorTop, "missing", Fw::AnchorTop);
    lost->addAnchor(Fw::AnchorLeft, "next", Fw::AnchorLeft);
    EXPECT_EQ(lost->getRect(), Rect(3, 3, 5, 5));
    chain[0]->addAnchor(Fw::AnchorRight, "prev", Fw::AnchorRight);
    EXPECT_EQ(chain[0]->getRect(), Rect(110, 104, 20, 10));
    EXPECT_EQ(chain[1]->getRect(), Rect(110, 113, 20, 10));
}

TEST_F(AnchorLayoutTest, AnchorsNeedAParentWithAnAnchorLayout)
{
    auto loose = makeWidget("loose");
    LogCapture log;
    loose->addAnchor(Fw::AnchorTop, "parent", Fw::AnchorTop);
    loose->fill("parent");
    loose->centerIn("parent");
    EXPECT_TRUE(contains(log.text(), "cannot add anchors to widget 'loose': the parent doesn't use anchors layout"));

    // A new layout takes every child; the old one lets go of its owner.
    auto a = child("a", {});
    auto b = child("b", {});
    const UILayoutPtr old = parent->getLayout();
    auto plain = std::make_shared<UILayout>(nullptr);
    parent->setLayout(plain);
    EXPECT_EQ(parent->getLayout(), plain);
    EXPECT_EQ(plain->getParentWidget(), parent);
    EXPECT_EQ(old->getParentWidget(), nullptr);
    EXPECT_EQ(a->getAnchoredLayout(), nullptr);
    LogCapture plainLog;
    a->addAnchor(Fw::AnchorTop, "parent", Fw::AnchorTop);
    EXPECT_TRUE(contains(plainLog.text(), "cannot add anchors to widget 'a'"));

    EXPECT_THROW(parent->setLayout(nullptr), stdext::exception);
    LogCapture scriptLog;
    EXPECT_THROW(run("parent:setLayout(nil)"), LuaException);
    EXPECT_TRUE(contains(scriptLog.text(), "attempt to set a nil layout to a widget"));
    EXPECT_EQ(parent->getLayout(), plain);
}

TEST_F(AnchorLayoutTest, BlockSiblingsOfAPageCollapseTheirMargins)
{
    bindHtmlNode(parent, makeHtmlNode(""));
    parent->setDisplayRaw(1);
    struct Case
    {
        int childTop;
        int expectedGap;
    };
    for (const Case c : { Case{ 20, 20 }, Case{ 0, 10 } }) {
        auto above = child("above", Rect(110, 104, 50, 30));
        bindHtmlNode(above, makeHtmlNode(""));
        above->setDisplayRaw(1);
        above->setMargin({ 0, 0, 10, 0 });
        auto below = child("below", Rect(0, 0, 50, 20));
        bindHtmlNode(below, makeHtmlNode(""));
        below->setDisplayRaw(1);
        below->setMargin({ c.childTop, 0, 0, 0 });
        below->addAnchor(Fw::AnchorTop, "above", Fw::AnchorBottom);
        EXPECT_EQ(below->getRect().y1, above->getRect().y2 + c.expectedGap + 1) << c.childTop;
        above->destroy();
        below->destroy();
    }
    parent->destroy();
}
