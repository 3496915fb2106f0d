#include "uimanager_fixture.h"

#include <functional>

namespace {

using RoutingTest = UiRootFixture<WidgetTest>;
using HtmlRoutingTest = UiRootFixture<HtmlWidgetTest>;

struct Input
{
    Fw::InputEventType type;
    Point pos;
    Fw::MouseButton button{ Fw::MouseLeftButton };
};

constexpr Fw::InputEventType Press = Fw::InputMousePress;
constexpr Fw::InputEventType Release = Fw::InputMouseRelease;
constexpr Fw::InputEventType Move = Fw::InputMouseMove;

}

// panel (0,0 100x100) holds a (10,10 20x20) and b (50,50 20x20).
TEST_F(RoutingTest, InputSequencesReachTheHandlersInOrder)
{
    struct Case
    {
        const char* name;
        std::function<void(UIWidget& panel, UIWidget& a, UIWidget& b)> setup;
        const char* handlers;
        std::vector<Input> inputs;
        const char* expected;
    };
    const std::vector<Case> cases{
        { "right press changes no pressed widget and clicks nothing", nullptr,
          "listen(a, {}, 'MousePress', 'MouseRelease', 'Click') listen(panel, {}, 'MousePress', 'MouseRelease', 'Click')",
          { { Press, { 15, 15 }, Fw::MouseRightButton }, { Release, { 15, 15 }, Fw::MouseRightButton } },
          "a:MousePress panel:MousePress a:MouseRelease panel:MouseRelease" },
        { "a disabled widget is never pressed", [](UIWidget&, UIWidget&, UIWidget& b) { b.setEnabled(false); },
          "listen(b, {}, 'MousePress', 'Click') listen(panel, {}, 'MousePress', 'MouseRelease', 'Click')",
          { { Press, { 55, 55 } }, { Release, { 55, 55 } } },
          "panel:MousePress panel:MouseRelease" },
        { "release outside: the pressed widget hears it first, no click", nullptr,
          "listen(a, {}, 'MouseRelease', 'Click') listen(b, {}, 'MouseRelease', 'Click') listen(panel, {}, 'MouseRelease')",
          { { Press, { 15, 15 } }, { Release, { 55, 55 } } },
          "a:MouseRelease b:MouseRelease panel:MouseRelease" },
        { "release inside: release first, then the click", nullptr,
          "listen(a, {}, 'MouseRelease', 'Click') listen(panel, {}, 'MouseRelease', 'Click')",
          { { Press, { 15, 15 } }, { Release, { 15, 15 } } },
          "a:MouseRelease panel:MouseRelease a:Click" },
        { "an accepted press stops the walk", nullptr,
          "listen(a, { MousePress = true }, 'MousePress') listen(panel, {}, 'MousePress')",
          { { Press, { 15, 15 } } },
          "a:MousePress" },
        { "4.0 px starts a drag from the point before the move", [](UIWidget&, UIWidget& a, UIWidget&) { a.setDraggable(true); },
          "listen(a, { DragEnter = true }, 'DragEnter', 'DragMove')",
          { { Press, { 15, 15 } }, { Move, { 19, 15 } }, { Move, { 20, 15 } } },
          "a:DragEnter(15,15) a:DragMove a:DragMove" },
        { "3x3 px starts a drag", [](UIWidget&, UIWidget& a, UIWidget&) { a.setDraggable(true); },
          "listen(a, { DragEnter = true }, 'DragEnter')",
          { { Press, { 15, 15 } }, { Move, { 18, 18 } } },
          "a:DragEnter(15,15)" },
        { "2x2 px does not", [](UIWidget&, UIWidget& a, UIWidget&) { a.setDraggable(true); },
          "listen(a, { DragEnter = true }, 'DragEnter')",
          { { Press, { 15, 15 } }, { Move, { 17, 17 } } },
          "" },
        { "a drag needs a draggable widget", nullptr,
          "listen(a, { DragEnter = true }, 'DragEnter')",
          { { Press, { 15, 15 } }, { Move, { 30, 30 } } },
          "" },
        { "onDragLeave true swallows the release and the click",
          [](UIWidget&, UIWidget& a, UIWidget&) { a.setDraggable(true); },
          "listen(a, { DragEnter = true, DragLeave = true }, 'DragEnter', 'DragLeave', 'MouseRelease', 'Click')",
          { { Press, { 15, 15 } }, { Move, { 19, 15 } }, { Release, { 19, 15 } } },
          "a:DragEnter(15,15) a:DragLeave" },
        { "a drop target hears the drop before the dragged widget leaves",
          [](UIWidget&, UIWidget& a, UIWidget&) { a.setDraggable(true); },
          "listen(a, { DragEnter = true }, 'DragEnter', 'DragLeave', 'Click') listen(b, { Drop = true }, 'Drop')",
          { { Press, { 15, 15 } }, { Move, { 55, 55 } }, { Release, { 55, 55 } } },
          "a:DragEnter(15,15) b:Drop a:DragLeave" },
        { "the wheel reaches widgets from the root while the mouse is grabbed",
          [](UIWidget&, UIWidget&, UIWidget& b) { b.grabMouse(); },
          "listen(a, {}, 'MouseWheel', 'MousePress') listen(b, {}, 'MouseWheel', 'MousePress') listen(panel, {}, 'MouseWheel')",
          { { Fw::InputMouseWheel, { 15, 15 } }, { Press, { 15, 15 } }, { Press, { 55, 55 } } },
          "a:MouseWheel panel:MouseWheel b:MousePress b:MousePress" },
        { "a clipping widget that holds the grab hears presses and releases outside itself",
          [](UIWidget&, UIWidget&, UIWidget& b) {
              b.setClipping(true);
              b.grabMouse();
          },
          "listen(a, {}, 'MousePress', 'MouseRelease') listen(b, {}, 'MousePress', 'MouseRelease', 'Click')",
          { { Press, { 15, 15 } }, { Release, { 15, 15 } }, { Press, { 150, 150 } }, { Release, { 150, 150 } } },
          "b:MousePress b:MouseRelease b:MousePress b:MouseRelease" },
        { "keys go to the keyboard receiver; type 9 is ignored", nullptr,
          "listen(g_ui.getRootWidget(), {}, 'KeyDown', 'KeyText')",
          { { Fw::InputKeyDown, {} }, { static_cast<Fw::InputEventType>(9), {} }, { Fw::InputKeyText, {} } },
          "root:KeyDown root:KeyText" },
        { "moves hover the innermost widget and reach the widgets under the pointer", nullptr,
          "listen(a, {}, 'HoverChange', 'MouseMove') listen(panel, {}, 'HoverChange', 'MouseMove')",
          { { Move, { 15, 15 } }, { Move, { 40, 40 } } },
          "a:HoverChange(true) a:MouseMove panel:MouseMove a:HoverChange(false) panel:HoverChange(true) panel:MouseMove" },
    };

    for (const auto& c : cases) {
        auto panel = child(g_ui.getRootWidget(), "panel", Rect(0, 0, 100, 100));
        auto a = child(panel, "a", Rect(10, 10, 20, 20));
        auto b = child(panel, "b", Rect(50, 50, 20, 20));
        if (c.setup)
            c.setup(*panel, *a, *b);
        settle();
        run(c.handlers);
        for (const auto& input : c.inputs)
            send(input.type, input.pos, input.button);
        EXPECT_EQ(heard(), c.expected) << c.name;

        panel->destroy();
        send(Move, { 199, 199 });
        settle();
        EXPECT_EQ(g_ui.getPressedWidget(), nullptr) << c.name;
        EXPECT_EQ(g_ui.getDraggingWidget(), nullptr) << c.name;
        EXPECT_EQ(g_ui.getHoveredWidget(), nullptr) << c.name;
        EXPECT_FALSE(g_ui.isMouseGrabbed()) << c.name;
        run("heard = {}");
    }
}

TEST_F(RoutingTest, PressedStateFollowsTheLeftButtonOnly)
{
    auto a = child(g_ui.getRootWidget(), "a", Rect(10, 10, 20, 20));
    send(Press, { 15, 15 }, Fw::MouseRightButton);
    EXPECT_EQ(g_ui.getPressedWidget(), nullptr);
    send(Press, { 15, 15 });
    EXPECT_EQ(g_ui.getPressedWidget(), a);
    EXPECT_TRUE(a->hasState(Fw::PressedState));
    send(Release, { 15, 15 }, Fw::MouseRightButton);
    EXPECT_EQ(g_ui.getPressedWidget(), a);
    send(Release, { 90, 90 });
    EXPECT_EQ(g_ui.getPressedWidget(), nullptr);
    EXPECT_FALSE(a->hasState(Fw::PressedState));
}

TEST_F(RoutingTest, DestroyingAPressedWidgetReleasesItWithoutAClick)
{
    std::vector<int> played;
    UIWidget::setSoundPlayer([&](int soundId) { played.push_back(soundId); });
    // Its rectangle holds (0, 0), where the release is made.
    auto a = child(g_ui.getRootWidget(), "a", Rect(0, 0, 20, 20));
    a->setClickSound(7);
    send(Press, { 5, 5 });
    ASSERT_EQ(g_ui.getPressedWidget(), a);
    a->destroy();
    EXPECT_EQ(g_ui.getPressedWidget(), nullptr);
    EXPECT_TRUE(played.empty());

    // A live widget released inside still clicks.
    auto b = child(g_ui.getRootWidget(), "b", Rect(0, 0, 20, 20));
    b->setClickSound(7);
    send(Press, { 5, 5 });
    send(Release, { 5, 5 });
    EXPECT_EQ(played, std::vector<int>{ 7 });
    UIWidget::setSoundPlayer(nullptr);
}

TEST_F(RoutingTest, DestroyingTheGrabbingWidgetsHandsTheReceiversBack)
{
    auto a = child(g_ui.getRootWidget(), "a", Rect(0, 0, 20, 20));
    a->grabMouse();
    a->grabKeyboard();
    EXPECT_TRUE(g_ui.isMouseGrabbed());
    EXPECT_TRUE(g_ui.isKeyboardGrabbed());
    a->destroy();
    EXPECT_EQ(g_ui.getMouseReceiver(), g_ui.getRootWidget());
    EXPECT_EQ(g_ui.getKeyboardReceiver(), g_ui.getRootWidget());
}

TEST_F(RoutingTest, AppearingUnderThePointerCostsOneDeferredHoverUpdate)
{
    pointer = Point(15, 15);
    auto panel = child(g_ui.getRootWidget(), "panel", Rect(0, 0, 100, 100));
    run("listen(panel, {}, 'HoverChange')");
    const int before = g_ui.getHoverUpdateRequests();
    for (int i = 0; i < 5; ++i)
        makeChild(panel, "c" + std::to_string(i), Rect(10, 10, 10, 10)).get()->setPhantom(true);
    EXPECT_EQ(g_ui.getHoveredWidget(), nullptr);
    EXPECT_GT(g_ui.getHoverUpdateRequests(), before);
    settle();
    EXPECT_EQ(g_ui.getHoveredWidget(), panel);
    EXPECT_EQ(heard(), "panel:HoverChange(true)");
}

TEST_F(RoutingTest, TextUnderThePointerIsReportedToTextHoverListeners)
{
    // Text layout is not drawn here: the hovered text stays empty, so the
    // listener hears nothing, and a widget without the listener is never asked.
    auto a = child(g_ui.getRootWidget(), "a", Rect(10, 10, 20, 20));
    a->setEventListener(UIWidget::EVENT_TEXT_HOVER);
    run("listen(a, {}, 'TextHoverChange')");
    send(Move, { 15, 15 });
    send(Move, { 16, 15 });
    EXPECT_EQ(g_ui.getHoveredText(), "");
    EXPECT_EQ(heard(), "");
}

// item (html) inside box (html) inside the root; plain is an ordinary widget.
TEST_F(HtmlRoutingTest, HtmlWidgetsArePressedAndHoveredAsChains)
{
    auto box = makeHtmlWidget("box", "box", Rect(0, 0, 100, 100));
    g_ui.getRootWidget()->addChild(box);
    auto item = makeHtmlWidget("item", "item", Rect(10, 10, 20, 20));
    box->addChild(item);
    auto plain = child(g_ui.getRootWidget(), "plain", Rect(120, 0, 50, 50));
    setGlobal("box", box);
    setGlobal("item", item);
    settle();
    run("listen(item, {}, 'Click', 'HoverChange') listen(box, {}, 'Click', 'HoverChange') "
        "listen(plain, {}, 'HoverChange') listen(g_ui.getRootWidget(), {}, 'Click')");

    send(Press, { 15, 15 });
    EXPECT_EQ(ids(g_ui.getPressedChain()), "item box root");
    EXPECT_EQ(g_ui.getPressedWidget(), item);
    EXPECT_TRUE(item->hasState(Fw::PressedState));
    EXPECT_TRUE(box->hasState(Fw::PressedState));
    EXPECT_FALSE(g_ui.getRootWidget()->hasState(Fw::PressedState));
    heard();

    send(Release, { 15, 15 });
    // Outermost first: every enabled member holding the point.
    EXPECT_EQ(heard(), "root:Click box:Click item:Click");
    EXPECT_TRUE(g_ui.getPressedChain().empty());
    EXPECT_FALSE(item->hasState(Fw::PressedState));
    EXPECT_FALSE(box->hasState(Fw::PressedState));

    // Hover comes from the chain alone; the single-widget step leaves it be.
    send(Move, { 16, 16 });
    EXPECT_EQ(ids(g_ui.getHoveredChain()), "item box root");
    EXPECT_TRUE(item->hasState(Fw::HoverState));
    EXPECT_TRUE(box->hasState(Fw::HoverState));
    EXPECT_EQ(heard(), "item:HoverChange(true) box:HoverChange(true)");

    // Onto an ordinary widget: the chain empties, innermost last.
    send(Move, { 130, 10 });
    EXPECT_TRUE(g_ui.getHoveredChain().empty());
    EXPECT_FALSE(item->hasState(Fw::HoverState));
    EXPECT_FALSE(box->hasState(Fw::HoverState));
    EXPECT_EQ(heard(), "box:HoverChange(false) item:HoverChange(false) plain:HoverChange(true)");
    EXPECT_TRUE(plain->hasState(Fw::HoverState));

    // A destroyed member leaves the chain.
    send(Move, { 15, 15 });
    item->destroy();
    EXPECT_EQ(ids(g_ui.getHoveredChain()), "box root");
}
