#include "game/kit/gameclock.h"
#include "game/kit/gamescript.h"
#include "game/kit/gametest.h"

#include "game/map/minimap/minimap.h"
#include "game/map/widgets/minimapanchorsource.h"
#include "game/map/widgets/uimapanchorlayout.h"
#include "game/map/widgets/uipositionanchor.h"
#include "ui/layout/uianchorgroup.h"
#include "script/luainterface.h"
#include "ui/widget/uiwidget.h"

#include <gtest/gtest.h>

#include <optional>

// A minimap as far as its anchors see it; outside the anonymous namespace,
// since the script host finds a class's metatable by its C++ name.
class StubMinimap : public UIWidget, public MinimapAnchorSource
{
public:
    Rect getMinimapPaddingRect() const override { return getPaddingRect(); }
    Position getMinimapCamera() const override { return camera; }
    float getMinimapScale() const override { return scale; }

    Position camera{ 1000, 1000, 7 };
    float scale{ 0.25f };
};

namespace {

class PositionAnchorTest : public qentest::GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        m_script.emplace();
        g_lua.registerClass("StubMinimap", "UIWidget");
        minimap = std::make_shared<StubMinimap>();
        minimap->setRect(Rect(100, 50, 200, 120));
        layout = std::make_shared<UIMapAnchorLayout>(minimap);
        minimap->setLayout(layout);
        flag = std::make_shared<UIWidget>();
        flag->setRect(Rect(0, 0, 11, 11));
        minimap->addChild(flag);
    }

    void TearDown() override
    {
        flag->destroy();
        minimap->destroy();
        m_clock.poll();
        m_script.reset();
        GameTest::TearDown();
    }

    Rect tileRect(const Position& position) const
    {
        return Minimap::getTileRect(position, minimap->getPaddingRect(), minimap->camera, minimap->scale);
    }

    static int centreX(const Rect& r) { return r.x1 + (r.x2 - r.x1) / 2; }
    static int centreY(const Rect& r) { return r.y1 + (r.y2 - r.y1) / 2; }

    qentest::GameClock m_clock;
    std::optional<qentest::GameScript> m_script;
    std::shared_ptr<StubMinimap> minimap;
    std::shared_ptr<UIMapAnchorLayout> layout;
    UIWidgetPtr flag;
};

}

TEST_F(PositionAnchorTest, EachHookedEdgeReadsItsSideOfTheTileRect)
{
    minimap->scale = 2.0f;
    const Position tile{ 1003, 998, 7 };
    const Rect r = tileRect(tile);
    ASSERT_TRUE(r.isValid());
    struct Case
    {
        Fw::AnchorEdge edge;
        int point;
    };
    const Case cases[] = {
        { Fw::AnchorNone, 0 },
        { Fw::AnchorTop, r.y1 },
        { Fw::AnchorBottom, r.y2 },
        { Fw::AnchorLeft, r.x1 },
        { Fw::AnchorRight, r.x2 },
        { Fw::AnchorVerticalCenter, centreY(r) },
        { Fw::AnchorHorizontalCenter, centreX(r) },
        { static_cast<Fw::AnchorEdge>(7), 0 },
    };
    for (const auto& c : cases) {
        UIPositionAnchor anchor(Fw::AnchorLeft, tile, c.edge);
        EXPECT_EQ(anchor.getHookedWidget(flag, minimap), minimap);
        EXPECT_EQ(anchor.getHookedPoint(minimap, minimap), c.point) << int(c.edge);
    }

    // Another floor than the camera's has no rect; a widget that is no
    // minimap has no tiles.
    EXPECT_EQ(UIPositionAnchor(Fw::AnchorLeft, { 1003, 998, 6 }, Fw::AnchorLeft).getHookedPoint(minimap, minimap), 0);
    const auto plain = std::make_shared<UIWidget>();
    EXPECT_EQ(UIPositionAnchor(Fw::AnchorLeft, tile, Fw::AnchorLeft).getHookedPoint(plain, plain), 0);
}

TEST_F(PositionAnchorTest, AChildCentredOnAPositionFollowsTheCamera)
{
    minimap->scale = 2.0f;
    const Position tile{ 1003, 998, 7 };
    layout->centerInPosition(flag, tile);
    const Rect r = tileRect(tile);
    EXPECT_EQ(centreX(flag->getRect()), centreX(r));
    EXPECT_EQ(centreY(flag->getRect()), centreY(r));
    EXPECT_EQ(flag->getSize(), Size(11, 11));

    minimap->camera = { 1001, 1000, 7 };
    layout->update();
    EXPECT_NE(tileRect(tile).x1, r.x1);
    EXPECT_EQ(centreX(flag->getRect()), centreX(tileRect(tile)));
    EXPECT_EQ(centreY(flag->getRect()), centreY(r));
}

TEST_F(PositionAnchorTest, FillTakesTheTileRectAndANilWidgetAddsNothing)
{
    minimap->scale = 1.0f;
    const Position tile{ 1000, 1000, 7 };
    layout->fillPosition(flag, tile);
    EXPECT_EQ(flag->getRect(), tileRect(tile));
    const auto group = layout->getAnchorGroup(flag);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->getAnchors().size(), 4u);

    // Anchoring an edge again replaces its anchor.
    layout->anchorToPosition(flag, Fw::AnchorLeft, { 1001, 1000, 7 }, Fw::AnchorLeft);
    EXPECT_EQ(group->getAnchors().size(), 4u);

    layout->anchorToPosition(nullptr, Fw::AnchorLeft, tile, Fw::AnchorLeft);
    layout->centerInPosition(nullptr, tile);
    EXPECT_FALSE(layout->getAnchorGroup(nullptr));
}
