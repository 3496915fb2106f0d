#include "game/map/mapviewtest.h"

#include "game/kit/gamescript.h"
#include "game/map/view/lightview.h"
#include "game/map/widgets/uimap.h"
#include "resources/kvml_test_helpers.h"
#include "script/luainterface.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace {

using namespace mapviewtest;

// A map widget over the view kit's map, its view answering with the test's
// window, mouse and display density.
class UIMapTest : public MapViewTest
{
protected:
    void SetUp() override
    {
        MapViewTest::SetUp();
        m_script.emplace();
        widget = std::make_shared<UIMap>();
        widget->getMapView()->setPlatform(testPlatform());
        widget->getMapView()->setCameraPosition(Camera);
        g_lua.pushObject(widget);
        g_lua.setGlobal("map");
    }

    void TearDown() override
    {
        ASSERT_EQ(m_script->run("map = nil"), "");
        widget->destroy();
        widget.reset();
        m_clock.poll();
        m_script.reset();
        MapViewTest::TearDown();
    }

    // A 15 × 11 view whose map rect is the padding rect less one pixel.
    void showMap(const Rect& rect)
    {
        widget->setLimitVisibleDimension(false);
        widget->setVisibleDimension({ 15, 11 });
        widget->setZoom(11);
        place(rect);
        widget->updateMapViewRect();
    }

    // The geometry change runs from the dispatcher.
    void place(const Rect& rect)
    {
        widget->setRect(rect);
        m_clock.poll();
    }

    std::optional<qentest::GameScript> m_script;
    std::shared_ptr<UIMap> widget;
};

}

TEST_F(UIMapTest, ZoomStepsByTwoThenOneAndStopsAtItsLimits)
{
    ASSERT_EQ(m_script->run("changes = {}\n"
                            "function map:onZoomChange(new, old) table.insert(changes, new .. '<' .. old) end"),
              "");
    widget->setLimitVisibleDimension(false);

    EXPECT_FALSE(widget->setZoom(4));
    EXPECT_TRUE(widget->zoomIn());
    EXPECT_EQ(widget->getZoom(), 3);
    EXPECT_FALSE(widget->zoomIn());
    EXPECT_EQ(widget->getZoom(), 3);

    widget->setMaxZoomOut(11);
    widget->setZoom(10);
    EXPECT_TRUE(widget->zoomOut());
    EXPECT_EQ(widget->getZoom(), 11);
    EXPECT_FALSE(widget->zoomOut());
    widget->setZoom(7);
    EXPECT_TRUE(widget->zoomOut());
    EXPECT_EQ(widget->getZoom(), 9);
    EXPECT_EQ(m_script->eval("table.concat(changes, ' ')"), "3<4 11<10 9<7");

    // setZoom clamps to the limits, says false and raises nothing.
    widget->setMaxZoomOut(513);
    struct Case
    {
        int asked;
        int zoom;
    };
    for (const Case c : { Case{ 2, 3 }, Case{ -5, 3 }, Case{ 100000, 513 }, Case{ 12, 12 } }) {
        EXPECT_FALSE(widget->setZoom(c.asked));
        EXPECT_EQ(widget->getZoom(), c.zoom) << c.asked;
    }
    EXPECT_EQ(m_script->eval("#changes"), "3");
}

TEST_F(UIMapTest, ZoomingInWithoutALimitEndsAtZeroWithTheViewRefusing)
{
    widget->setLimitVisibleDimension(false);
    widget->setZoom(5);
    widget->setMaxZoomIn(0);
    qentest::LogCapture log;
    int steps = 0;
    while (widget->zoomIn() && steps < 10)
        ++steps;
    EXPECT_EQ(widget->getZoom(), 0);
    EXPECT_LT(steps, 10);
    EXPECT_NE(log.text().find("reach max zoom in"), std::string::npos);
    // The last dimension the view took stays.
    EXPECT_EQ(widget->getMapView()->getVisibleDimension().height, 3);
}

TEST_F(UIMapTest, TheVisibleDimensionFollowsTheRectAndIsAlwaysOdd)
{
    widget->setLimitVisibleDimension(false);
    widget->setKeepAspectRatio(false);
    widget->setZoom(11);
    // 161 × 110 map pixels at zoom 11: 16.1 tiles wide, sent as 17.
    place(Rect(0, 0, 163, 112));
    EXPECT_EQ(widget->getMapRect().size(), Size(161, 110));
    EXPECT_EQ(widget->getMapView()->getVisibleDimension(), Size(17, 11));

    // A padding rect of 402 × 302 gives 400 × 300, one pixel in.
    place(Rect(0, 0, 402, 302));
    EXPECT_EQ(widget->getMapRect(), Rect(1, 1, 400, 300));
    EXPECT_EQ(widget->getScaledMapRect(), Rect(1, 1, 400, 300));
    EXPECT_EQ(widget->getMapView()->getVisibleDimension(), Size(15, 11));

    // Kept ratio: 15 : 11 fitted inside, centred.
    widget->setVisibleDimension({ 15, 11 });
    widget->setKeepAspectRatio(true);
    const Rect kept = widget->getMapRect();
    EXPECT_EQ(kept.height(), 400 * 11 / 15);
    EXPECT_EQ(kept.width(), 400);
    EXPECT_EQ(kept.top(), (0 + 301) / 2 - (kept.height() - 1) / 2);

    // At density 2 the frame buffer rect doubles.
    m_density = 2.0f;
    widget->setKeepAspectRatio(true);
    EXPECT_EQ(widget->getScaledMapRect(), Rect(kept.left() * 2, kept.top() * 2, kept.width() * 2, kept.height() * 2));
}

TEST_F(UIMapTest, AScriptsZeroDimensionKeepsTheAspectRatio)
{
    showMap(Rect(0, 0, 402, 302));
    const Rect before = widget->getMapRect();
    ASSERT_EQ(m_script->run("map:setVisibleDimension({ width = 0, height = 0 })\n"
                            "map:setVisibleDimension({ width = 7, height = -3 })\n"
                            "map:setKeepAspectRatio(true)"),
              "");
    EXPECT_EQ(widget->getMapRect(), before);
    EXPECT_TRUE(widget->getMapRect().isValid());
    EXPECT_EQ(widget->getMapView()->getVisibleDimension(), Size(15, 11));
}

TEST_F(UIMapTest, TilePointsAndRectsAtDensitiesOneAndTwo)
{
    for (const float density : { 1.0f, 2.0f }) {
        m_density = density;
        showMap(Rect(0, 0, 482, 354));
        const MapView& view = *widget->getMapView();
        const MapPlacement& placement = view.getPlacement();
        const int tile = view.getTileSize();
        ASSERT_GT(tile, 0);

        // The camera's tile, then one to its south-east.
        const Point centre = widget->getTilePoint(Camera);
        const Point next = widget->getTilePoint({ Camera.x + 1, Camera.y + 1, Camera.z });
        EXPECT_NEAR(next.x - centre.x, tile * placement.horizontalStretchFactor / density, 1.0) << density;
        EXPECT_NEAR(next.y - centre.y, tile * placement.verticalStretchFactor / density, 1.0) << density;
        EXPECT_TRUE(widget->getMapRect().contains(centre)) << density;

        // The map position under a tile's point is that tile again.
        const Rect rect = widget->getTileRect(Camera);
        EXPECT_EQ(rect.topLeft(), centre);
        EXPECT_EQ(rect.width(), std::max(1, static_cast<int>(std::round(placement.horizontalStretchFactor * tile / density))));
        if (density == 1.0f) {
            EXPECT_EQ(widget->getPosition(rect.center()), Camera);
        }

        // Another floor, a position off the range and an invalid one.
        for (const Position& off : { Position(Camera.x, Camera.y, 6), Position(Camera.x + 40, Camera.y, 7), Position() }) {
            EXPECT_EQ(widget->getTilePoint(off), Point(0, 0));
            EXPECT_EQ(widget->getTileRect(off), Rect::fromCorners(0, 0, -1, -1));
            EXPECT_FALSE(widget->isInRange(off));
        }
    }
}

// Cameras and positions at either end of the coordinates: the range's
// bounds lie past int there and still decide exactly.
TEST_F(UIMapTest, IsInRangeHoldsAtTheEdgesOfTheCoordinates)
{
    showMap(Rect(0, 0, 482, 354));
    const AwareRange range = widget->getMapView()->getPlacement().awareRange;
    ASSERT_GT(range.left, 1);
    constexpr int64_t Max = std::numeric_limits<int32_t>::max();
    constexpr int64_t Min = std::numeric_limits<int32_t>::min();
    const int64_t before = range.left - 1;
    const int64_t after = range.right - 2;
    const int64_t above = range.top - 1;
    const int64_t below = range.bottom - 2;
    struct Case
    {
        int64_t cameraX, cameraY, x, y;
        bool inRange;
    };
    const Case cases[] = {
        { Max, Max, Max, Max, true },
        { Max, Max, Max - before, Max - above, true },
        { Max, Max, Max - before - 1, Max, false },
        { Max, Max, Max, Max - above - 1, false },
        { Max, Max, Min, Min, false },
        { Min, Min, Min, Min, true },
        { Min, Min, Min + after, Min + below, true },
        { Min, Min, Min + after + 1, Min, false },
        { Min, Min, Min, Min + below + 1, false },
        { Min, Min, Max, Max, false },
        { Max, Min, Max, Min, true },
        { Min, Max, Max, Min, false },
        { 0, 0, -before, -above, true },
        { 0, 0, after, below, true },
        { 0, 0, -before - 1, 0, false },
        { 0, 0, 0, below + 1, false },
    };
    for (const Case& c : cases) {
        const std::string where = "{ x = " + std::to_string(c.x) + ", y = " + std::to_string(c.y) + ", z = 7 }";
        SCOPED_TRACE(std::to_string(c.cameraX) + "," + std::to_string(c.cameraY) + " " + where);
        ASSERT_EQ(m_script->run("map:setCameraPosition({ x = " + std::to_string(c.cameraX) + ", y = " +
                                std::to_string(c.cameraY) + ", z = 7 })"),
                  "");
        EXPECT_EQ(m_script->eval("map:isInRange(" + where + ")"), c.inRange ? "true" : "false");
    }
    // Another floor is never in range.
    EXPECT_EQ(m_script->eval("map:isInRange({ x = 0, y = 0, z = 6 })"), "false");
}

TEST_F(UIMapTest, LeavingTheMapRestoresTheCursorOnlyWithAnimations)
{
    showMap(Rect(0, 0, 482, 354));
    m_cursors = { { "default", 4 } };
    struct Case
    {
        bool animations;
        bool changedElsewhere;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        { true, false, { "default" } },
        { false, false, {} },
        { true, true, {} },
    };
    for (const Case& c : cases) {
        m_cursorLog.clear();
        widget->getMapView()->setCursorAnimations(c.animations);
        m_cursorChangedElsewhere = c.changedElsewhere;
        widget->onHoverChange(false);
        EXPECT_EQ(m_cursorLog, c.log) << c.animations << c.changedElsewhere;
    }

    // No "default" cursor registered: the window's own comes back.
    m_cursors.clear();
    m_cursorLog.clear();
    m_cursorChangedElsewhere = false;
    widget->getMapView()->setCursorAnimations(true);
    widget->onHoverChange(false);
    EXPECT_EQ(m_cursorLog, std::vector<std::string>{ "restored" });
    // A point off the map while not hovered changes nothing.
    m_cursorLog.clear();
    EXPECT_FALSE(widget->onMouseMove({ -50, -50 }, {}));
    EXPECT_TRUE(m_cursorLog.empty());
}

TEST_F(UIMapTest, ScriptsReachTheWidgetAndItsViewSafely)
{
    showMap(Rect(0, 0, 482, 354));
    ASSERT_EQ(m_script->run("m = UIMap.create()\n"
                            "m:setLimitVisibleDimension(false)\n"
                            "m:setVisibleDimension({ width = 15, height = 11 })\n"
                            "m:setZoom(-5)\n"
                            "m:lockVisibleFloor(99)\n"
                            "m:lockVisibleFloor(100000)\n"
                            "m:setMaxZoomIn(0)\n"
                            "for i = 1, 20 do m:zoomIn() end\n"
                            "m:destroy()"),
              "");
    EXPECT_EQ(m_script->eval("map:getZoom()"), "11");
    EXPECT_EQ(m_script->eval("map:getPosition({ x = -10, y = -10 })"), "nil");
    EXPECT_EQ(m_script->eval("map:getTile({ x = 100000, y = 5 })"), "nil");
    EXPECT_EQ(m_script->eval("map:isInRange({ x = 100, y = 100, z = 7 })"), "true");
    EXPECT_EQ(m_script->eval("map:getTilePoint({ x = 100, y = 100, z = 6 }).x"), "0");
    ASSERT_EQ(m_script->run("map:setDrawViewportEdge(true)"), "");
    EXPECT_EQ(m_script->eval("map:getVisibleDimension().width"), "15");
    // Lights show on a dark map only; the style key switches them.
    widget->getMapView()->getLightView().setDark(true);
    EXPECT_EQ(m_script->eval("map:isDrawingLights()"), "true");
    widget->onStyleApply("Map", kvmltest::parseNode("Map\n  draw-lights: false\n"));
    EXPECT_EQ(m_script->eval("map:isDrawingLights()"), "false");
}
