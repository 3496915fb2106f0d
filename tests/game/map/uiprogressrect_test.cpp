#include "game/kit/gameclock.h"
#include "game/kit/gamescript.h"

#include "app/core/eventdispatcher.h"
#include "game/map/widgets/uiprogressrect.h"
#include "graphics/painter/coordsbuffer.h"
#include "graphics/drawpool/drawpoolmanager.h"
#include "resources/kvml_test_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

class ProgressRectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_script.run(R"(
            events = {}
            function record(widget)
                widget.onProgressUpdate = function(self, percent, remaining, elapsed)
                    table.insert(events, string.format("update %g %d %d %s", percent, remaining, elapsed, self:getText()))
                end
                widget.onProgressFinish = function(self) table.insert(events, "finish") end
            end
        )"), "");
    }

    // Geometry work posted by the widgets holds them; it must run while the
    // services they report to still stand.
    void TearDown() override { g_dispatcher.poll(); }

    std::string events() { return m_script.eval("table.concat(events, '; ')"); }

    qentest::GameClock m_clock;
    qentest::GameScript m_script;
};

TEST_F(ProgressRectTest, PercentAndTimeTexts)
{
    auto widget = std::make_shared<UIProgressRect>();
    const std::pair<float, float> percents[] = {
        { 150.0f, 100.0f }, { -3.0f, 0.0f }, { 50.5f, 50.5f }, { std::numeric_limits<float>::quiet_NaN(), 0.0f },
        { std::numeric_limits<float>::infinity(), 100.0f },
    };
    for (const auto& [given, stored] : percents) {
        widget->setPercent(given);
        EXPECT_EQ(widget->getPercent(), stored) << given;
    }
    const std::pair<uint32_t, const char*> times[] = { { 12345, "12s" }, { 1500, "1.5s" }, { 250, "0.25s" }, { 5000, "5.0s" }, { 10000, "10s" } };
    for (const auto& [ms, text] : times)
        EXPECT_EQ(UIProgressRect::formatTime(ms), text) << ms;
}

TEST_F(ProgressRectTest, ZeroDurationFinishesAtOnce)
{
    ASSERT_EQ(m_script.run("w = UIProgressRect.create() record(w) w:setText('old') w:start()"), "");
    EXPECT_EQ(events(), "update 100 0 0 ; finish");
    EXPECT_EQ(m_script.eval("w:getPercent()"), "100");
}

TEST_F(ProgressRectTest, CountdownStepsAndFinishes)
{
    ASSERT_EQ(m_script.run("w = UIProgressRect.create() record(w) w:setDuration(5000) w:start()"), "");
    EXPECT_EQ(events(), "update 0 5000 0 5.0s");
    for (int step = 0; step < 49; ++step)
        m_clock.advance(UIProgressRect::UpdateInterval);
    EXPECT_EQ(m_script.eval("#events"), "50");
    EXPECT_EQ(m_script.eval("events[50]"), "update 98 100 4900 0.10s");
    m_clock.advance(UIProgressRect::UpdateInterval);
    EXPECT_EQ(m_script.eval("events[51] .. '; ' .. events[52]"), "update 100 0 5000 ; finish");
    EXPECT_EQ(m_script.eval("w:getTimeElapsed()"), "5000");
    m_clock.advance(1000);
    EXPECT_EQ(m_script.eval("#events"), "52");
}

TEST_F(ProgressRectTest, StopKeepsTheLastUpdatesElapsedTime)
{
    ASSERT_EQ(m_script.run("w = UIProgressRect.create() record(w) w:setDuration(1000) w:start()"), "");
    m_clock.advance(100);
    m_clock.advance(50);
    EXPECT_EQ(m_script.eval("w:getTimeElapsed()"), "150");
    ASSERT_EQ(m_script.run("w:stop()"), "");
    m_clock.advance(300);
    EXPECT_EQ(m_script.eval("w:getTimeElapsed()"), "100");
    EXPECT_EQ(m_script.eval("#events"), "2");

    // A duration of 0 set while running ends the countdown at its next step.
    ASSERT_EQ(m_script.run("events = {} w:start() w:setDuration(0)"), "");
    m_clock.advance(UIProgressRect::UpdateInterval);
    EXPECT_EQ(events(), "update 0 1000 0 1.0s; update 100 0 0 ; finish");
    ASSERT_EQ(m_script.run("w:setDuration(1000)"), "");

    // Turning the time on while running shows what remains.
    ASSERT_EQ(m_script.run("w:showTime(false) w:start() w:showTime(true)"), "");
    EXPECT_EQ(m_script.eval("w:getText()"), "1.0s");
}

TEST_F(ProgressRectTest, ADestroyedWidgetCountsNoFurther)
{
    ASSERT_EQ(m_script.run("w = UIProgressRect.create() record(w) w:setDuration(1000) w:start()"), "");
    ASSERT_EQ(m_script.run("w:destroy() w = nil collectgarbage()"), "");
    for (int step = 0; step < 5; ++step)
        m_clock.advance(UIProgressRect::UpdateInterval);
    EXPECT_EQ(m_script.eval("#events"), "1");
}

TEST_F(ProgressRectTest, WipeTriangles)
{
    g_drawPool.init(32);
    auto widget = std::make_shared<UIProgressRect>();
    widget->setRect(Rect(0, 0, 41, 41));
    widget->setBackgroundColor(Color::black);
    const auto triangles = [&](float percent, bool reverse) {
        widget->setPercent(percent);
        widget->setPercentReverse(reverse);
        g_drawPool.select(DrawPoolForeground);
        DrawPool& pool = *g_drawPool.get(DrawPoolForeground);
        pool.resetState();
        pool.setClipRect(Rect(0, 0, 640, 480));
        widget->drawSelf(DrawPoolForeground);
        int vertices = 0;
        for (int order = 0; order < DrawOrderCount; ++order) {
            for (const auto& object : pool.getObjects(static_cast<DrawOrder>(order)))
                vertices += object.coords ? object.coords->getVertexCount() : 0;
        }
        pool.publishFrame();
        pool.takeFrame();
        return vertices / 3;
    };
    struct Case
    {
        float percent;
        int normal;
        int reverse;
    };
    const Case cases[] = { { 0, 5, 0 }, { 12.5f, 4, 1 }, { 50, 3, 3 }, { 99.9f, 1, 5 }, { 100, 0, 5 } };
    for (const Case& c : cases) {
        EXPECT_EQ(triangles(c.percent, false), c.normal) << c.percent;
        EXPECT_EQ(triangles(c.percent, true), c.reverse) << c.percent;
    }
    widget->showProgress(false);
    EXPECT_EQ(triangles(50, false), 0);
    g_drawPool.resetSelectedPool();
    g_drawPool.terminate();
}

TEST_F(ProgressRectTest, StyleKeys)
{
    auto widget = std::make_shared<UIProgressRect>();
    widget->onStyleApply("ProgressRect", kvmltest::parseNode("ProgressRect\n  percent: 150\n  duration: 2500\n"
                                                             "  show-time: false\n  percent-reverse: true\n"));
    EXPECT_EQ(widget->getPercent(), 100.0f);
    EXPECT_EQ(widget->getDuration(), 2500u);
    EXPECT_FALSE(widget->isShowingTime());
    EXPECT_TRUE(widget->isPercentReverse());
    EXPECT_ANY_THROW(widget->onStyleApply("ProgressRect", kvmltest::parseNode("ProgressRect\n  percent: full\n")));
}

} // namespace
