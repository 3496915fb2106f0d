#include "uimanager_fixture.h"

#include "resources/kvml/kvmlnode.h"
#include "ui/base/csstypes.h"
#include "ui/base/uidrawhooks.h"

namespace {

// Records what the root asks of the draw pools.
struct PreDrawCall
{
    DrawPoolType pool;
    bool hasAfterDraw;
    Rect dest;
    Rect src;
    Color color;
};

class UiManagerTest : public UiRootFixture<WidgetTest>
{
protected:
    void SetUp() override
    {
        UiRootFixture::SetUp();
        g_uiDrawHooks.viewportSize = [] { return Size(640, 480); };
        g_uiDrawHooks.preDraw = [this](DrawPoolType pool, const std::function<void()>& draw,
                                       const std::function<void()>& afterDraw, const Rect& dest, const Rect& src,
                                       const Color& color) {
            calls.push_back({ pool, static_cast<bool>(afterDraw), dest, src, color });
            draw();
        };
        g_uiDrawHooks.drawWidget = [this](UIWidget& widget, const Rect& visible, DrawPoolType pool) {
            drawn.push_back(widget.getId() + " " + std::to_string(visible.width()) + "x" +
                            std::to_string(visible.height()) + " pool " + std::to_string(pool));
        };
    }
    void TearDown() override
    {
        g_uiDrawHooks = {};
        UiRootFixture::TearDown();
    }

    std::vector<PreDrawCall> calls;
    std::vector<std::string> drawn;
};

}

TEST_F(UiManagerTest, StartsWithTheRootHoldingBothReceivers)
{
    const auto& root = g_ui.getRootWidget();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getId(), "root");
    EXPECT_EQ(root->getPositionType(), PositionRelative);
    EXPECT_FALSE(g_ui.isMouseGrabbed());
    EXPECT_FALSE(g_ui.isKeyboardGrabbed());
    EXPECT_EQ(runString("return tostring(g_ui.getDraggingWidget()) .. ' ' .. tostring(g_ui.getPressedWidget()) .. ' ' "
                        ".. g_ui.getRootWidget():getId() .. ' ' .. tostring(g_ui.isMouseGrabbed())"),
              "nil nil root false");
    run("g_ui.setDebugBoxesDrawing(true)");
    EXPECT_TRUE(g_ui.isDrawingDebugBoxes());
}

TEST_F(UiManagerTest, RendersOnlyTheForegroundPool)
{
    for (const DrawPoolType pool : { DrawPoolMap, DrawPoolMapLayer, DrawPoolLight, DrawPoolForegroundMap })
        g_ui.render(pool);
    EXPECT_TRUE(calls.empty());

    g_ui.render(DrawPoolForeground);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].pool, DrawPoolForeground);
    EXPECT_FALSE(calls[0].hasAfterDraw);
    EXPECT_EQ(calls[0].dest, Rect(0, 0, 640, 480));
    EXPECT_EQ(calls[0].src, Rect(0, 0, 0, 0));
    EXPECT_EQ(calls[0].src.x2, -1);
    EXPECT_EQ(calls[0].color.aF(), 0.0f);
    EXPECT_EQ(calls[0].color.rF(), 0.0f);
    EXPECT_EQ(drawn, std::vector<std::string>{ "root 200x200 pool 4" });
}

TEST_F(UiManagerTest, ResizeKeepsTheRootsCorner)
{
    const auto& root = g_ui.getRootWidget();
    root->setRect(Rect(3, 4, 10, 10));
    g_ui.resize(Size(800, 600));
    EXPECT_EQ(root->getRect(), Rect(3, 4, 800, 600));
}

TEST_F(UiManagerTest, LeakCheckReportsWidgetsStillHeldOnceForABurst)
{
    bool liveReload = true;
    g_ui.setLeakCheckQuery([&] { return liveReload; });
    at(10000);
    {
        auto first = child(g_ui.getRootWidget(), "first", Rect());
        first->destroy();
    }
    run("first = nil");
    at(10100);
    {
        // Still held by a script global after the collections.
        auto second = child(g_ui.getRootWidget(), "second", Rect());
        second->destroy();
    }
    LogCapture log;
    at(10999);
    g_dispatcher.poll();
    at(11000);
    g_dispatcher.poll();
    at(11001);
    g_dispatcher.poll();
    at(13000);
    g_dispatcher.poll();
    g_dispatcher.poll();
    const std::string& text = log.text();
    const std::string warning = "Widget 'second' destroyed but still have 1 reference(s) left";
    ASSERT_NE(text.find(warning), std::string::npos) << text;
    EXPECT_EQ(text.find(warning), text.rfind(warning)) << text;
    EXPECT_EQ(text.find("Widget 'first'"), std::string::npos) << text;
    run("second = nil");

    // Off: nothing is kept or scheduled.
    liveReload = false;
    {
        auto third = child(g_ui.getRootWidget(), "third", Rect());
        third->destroy();
    }
    LogCapture quiet;
    at(20000);
    g_dispatcher.poll();
    g_dispatcher.poll();
    EXPECT_EQ(quiet.text().find("destroyed but still have"), std::string::npos);
    g_ui.setLeakCheckQuery(nullptr);
}

TEST_F(UiManagerTest, TerminateNeverChecksTheRootAndClearsTheRegistry)
{
    g_ui.setLeakCheckQuery([] { return true; });
    g_ui.importStyleNode(KVMLNode::create("Panel < UIWidget"));
    at(50000);
    g_ui.terminate();
    EXPECT_EQ(g_ui.getRootWidget(), nullptr);
    EXPECT_EQ(g_ui.getMouseReceiver(), nullptr);
    EXPECT_EQ(g_ui.getStyle("Panel"), nullptr);
    LogCapture log;
    at(52000);
    g_dispatcher.poll();
    g_dispatcher.poll();
    EXPECT_FALSE(contains(log.text(), "Widget 'root'")) << log.text();
    g_ui.init();
}
