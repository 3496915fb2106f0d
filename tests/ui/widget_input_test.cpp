#include "widgettest.h"

#include "app/core/clock.h"
#include "ui/base/uitranslator.h"

#include <tuple>

namespace {

// Script handlers append "<id>:<event>(<args>)" to the global list heard.
class WidgetInputTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        run("heard = {}\n"
            "function hear(text) heard[#heard + 1] = text end\n"
            "function pointText(p) return p.x .. ',' .. p.y end\n"
            "function rectText(r) return r.x .. ',' .. r.y .. ',' .. r.width .. ',' .. r.height end\n");
        UIWidget::setSoundPlayer([this](int soundId) { played.push_back(soundId); });
    }
    void TearDown() override
    {
        UIWidget::setSoundPlayer(nullptr);
        g_clock.pinForTesting(-1);
        g_clock.update();
        WidgetTest::TearDown();
    }

    // Makes the widget the global of its id and runs handler code.
    void handlers(const UIWidgetPtr& widget, const std::string& code)
    {
        setGlobal(widget->getId(), widget);
        run(code);
    }

    std::string heard()
    {
        const std::string text = runString("return table.concat(heard, ' ')");
        run("heard = {}");
        return text;
    }

    static void at(int64_t millis)
    {
        g_clock.pinForTesting(millis * 1000);
        g_clock.update();
    }

    std::vector<int> played;
};

}

TEST_F(WidgetInputTest, DisablingAContainerDisablesItsSubtreeAndEnablingRestoresOnlyTheExplicit)
{
    auto box = makeWidget("box");
    auto a = makeChild(box, "a");
    auto b = makeChild(box, "b");
    auto deep = makeChild(a, "deep");
    b->setEnabled(false);
    handlers(box, "function box:onEnabled(enabled) hear('box:' .. tostring(enabled)) end");

    box->setEnabled(false);
    for (const auto& widget : { box, a, b, deep }) {
        EXPECT_TRUE(widget->hasState(Fw::DisabledState)) << widget->getId();
        EXPECT_FALSE(widget->hasState(Fw::ActiveState)) << widget->getId();
    }
    box->setEnabled(false);
    box->setEnabled(true);
    EXPECT_EQ(heard(), "box:false box:true");
    EXPECT_FALSE(a->hasState(Fw::DisabledState));
    EXPECT_FALSE(deep->hasState(Fw::DisabledState));
    EXPECT_TRUE(b->hasState(Fw::DisabledState));
    EXPECT_TRUE(box->hasState(Fw::ActiveState));
}

TEST_F(WidgetInputTest, HidingAContainerTellsEachDescendantThatWasVisible)
{
    auto box = makeWidget("box");
    auto shown = makeChild(box, "shown");
    auto hidden = makeChild(box, "hidden");
    auto deep = makeChild(shown, "deep");
    hidden->setVisible(false);
    for (const auto& widget : { box, shown, hidden, deep })
        handlers(widget, "function " + widget->getId() + ":onVisibilityChange(v) hear(self:getId() .. ':' .. tostring(v)) end");

    box->setVisible(false);
    EXPECT_EQ(heard(), "deep:false shown:false box:false");
    EXPECT_TRUE(deep->hasState(Fw::HiddenState));
    EXPECT_FALSE(deep->isVisible());
    box->setVisible(true);
    EXPECT_EQ(heard(), "deep:true shown:true box:true");
    EXPECT_TRUE(hidden->hasState(Fw::HiddenState));
}

TEST_F(WidgetInputTest, HoverNeedsAnEnabledWidgetAndMobileFollowsTheDevice)
{
    auto widget = makeChild(g_ui.getRootWidget(), "widget");
    g_ui.setHoveredWidget(widget);
    widget->updateState(Fw::HoverState);
    EXPECT_TRUE(widget->hasState(Fw::HoverState));

    widget->setEnabled(false);
    widget->updateState(Fw::HoverState);
    EXPECT_FALSE(widget->hasState(Fw::HoverState));

    // Re-enabled while it still shows hover: the manager recomputes hover.
    widget->setState(Fw::HoverState, true);
    const int requests = g_ui.getHoverUpdateRequests();
    widget->setEnabled(true);
    EXPECT_EQ(g_ui.getHoverUpdateRequests(), requests + 1);
    g_ui.setHoveredWidget(nullptr);

    EXPECT_FALSE(widget->hasState(Fw::MobileState));
    g_platform.setDevice({ DeviceMobile, OsLinux });
    widget->updateStates();
    EXPECT_TRUE(widget->hasState(Fw::MobileState));

    EXPECT_FALSE(widget->setState(Fw::InvalidState, true));
    EXPECT_FALSE(widget->hasState(Fw::InvalidState));
    widget->destroy();
    const uint32_t states = widget->getStates();
    widget->updateStates();
    EXPECT_EQ(widget->getStates(), states);
}

TEST_F(WidgetInputTest, PropertyChangeHandlersSeeTheOldFlags)
{
    auto widget = makeWidget("widget");
    g_lua.bindGlobalFunction("phantomNow", [widget](LuaInterface* lua) {
        lua->pushBoolean(widget->isPhantom());
        return 1;
    });
    handlers(widget, "function widget:onPropertyChange(flag, value, old)\n"
                     "  hear(flag .. ':' .. tostring(value) .. ':' .. tostring(old) .. ':' .. tostring(phantomNow()))\n"
                     "end");
    const uint64_t before = widget->setProperty(FlagPhantom, true);
    widget->setProperty(FlagPhantom, true);
    widget->setProperty(FlagPhantom, false, false);
    EXPECT_EQ(heard(), "256:true:false:false");
    EXPECT_EQ(before & FlagPhantom, 0u);
    EXPECT_FALSE(widget->isPhantom());
}

TEST_F(WidgetInputTest, FocusMovesOverEligibleChildrenWithAndWithoutRotation)
{
    auto parent = makeWidget("parent");
    auto first = makeChild(parent, "first");
    auto second = makeChild(parent, "second");
    auto third = makeChild(parent, "third");
    struct Case
    {
        UIWidgetPtr from;
        bool next;
        bool rotate;
        UIWidgetPtr to;
    };
    const std::vector<Case> cases = {
        { second, true, true, third }, { third, true, true, first }, { third, true, false, third },
        { first, false, true, third }, { first, false, false, first }, { third, false, false, second },
        { nullptr, true, false, first }, { nullptr, false, false, third },
    };
    for (const auto& c : cases) {
        parent->focusChild(c.from, Fw::KeyboardFocusReason);
        if (c.next)
            parent->focusNextChild(Fw::KeyboardFocusReason, c.rotate);
        else
            parent->focusPreviousChild(Fw::KeyboardFocusReason, c.rotate);
        EXPECT_EQ(parent->getFocusedChild(), c.to) << (c.from ? c.from->getId() : "none") << " next " << c.next
                                                   << " rotate " << c.rotate;
    }

    // Hidden through an ancestor: skipped. Disabled through one: still taken.
    auto box = makeWidget("box");
    auto x = makeChild(box, "x");
    box->setVisible(false);
    box->focusNextChild(Fw::KeyboardFocusReason, true);
    EXPECT_EQ(box->getFocusedChild(), nullptr);
    box->setVisible(true);
    box->setEnabled(false);
    box->focusNextChild(Fw::KeyboardFocusReason, true);
    EXPECT_EQ(box->getFocusedChild(), x);
}

TEST_F(WidgetInputTest, ClearingTheFocusTellsTheOldChildAndTheParent)
{
    auto parent = makeWidget("parent");
    auto child = makeChild(parent, "child");
    auto stranger = makeWidget("stranger");
    parent->focusChild(child, Fw::MouseFocusReason);
    handlers(child, "function child:onFocusChange(focused, reason) hear('child:' .. tostring(focused) .. ':' .. reason) end");
    handlers(parent, "function parent:onChildFocusChange(new, old, reason)\n"
                     "  hear('parent:' .. tostring(new) .. ':' .. old:getId() .. ':' .. reason)\n"
                     "end");
    parent->focusChild(child, Fw::MouseFocusReason);
    EXPECT_EQ(heard(), "");

    {
        LogCapture log;
        parent->focusChild(stranger, Fw::MouseFocusReason);
        EXPECT_TRUE(contains(log.text(), "Attempt to focus an unknown child in a UIWidget"));
    }
    EXPECT_EQ(parent->getFocusedChild(), child);

    parent->focusChild(nullptr, Fw::OtherFocusReason);
    EXPECT_EQ(heard(), "child:false:3 parent:nil:child:3");
    EXPECT_FALSE(child->hasState(Fw::FocusState));
    EXPECT_FALSE(child->hasState(Fw::ActiveState));
    EXPECT_EQ(child->getLastFocusReason(), Fw::OtherFocusReason);
}

TEST_F(WidgetInputTest, HidingOrRemovingTheFocusedChildMovesTheFocusBack)
{
    auto parent = makeWidget("parent");
    auto a = makeChild(parent, "a");
    auto b = makeChild(parent, "b");
    auto c = makeChild(parent, "c");
    parent->focusChild(c, Fw::MouseFocusReason);
    c->setVisible(false);
    EXPECT_EQ(parent->getFocusedChild(), b);
    parent->removeChild(b);
    EXPECT_EQ(parent->getFocusedChild(), a);
    c->setVisible(true);
    EXPECT_EQ(parent->getFocusedChild(), a);
    a->setFocusable(false);
    EXPECT_EQ(parent->getFocusedChild(), c);

    // Becoming focusable takes the focus only from a parent without one.
    a->setFocusable(true);
    EXPECT_EQ(parent->getFocusedChild(), c);
    a->setFocusable(false);
    parent->focusChild(nullptr, Fw::ActiveFocusReason);
    a->setFocusable(true);
    EXPECT_EQ(parent->getFocusedChild(), a);
}

TEST_F(WidgetInputTest, AKeyTakenInTheFocusedGrandchildStopsThere)
{
    auto root = makeWidget("root");
    auto child = makeChild(root, "child");
    auto grandchild = makeChild(child, "grandchild");
    root->focusChild(child, Fw::KeyboardFocusReason);
    child->focusChild(grandchild, Fw::KeyboardFocusReason);
    for (const auto& widget : { root, child, grandchild })
        handlers(widget, "function " + widget->getId() + ":onKeyDown(key, mods) hear(self:getId() .. ':' .. key .. ':' .. mods)\n"
                         "  return self:getId() == takes end");

    run("takes = 'grandchild'");
    EXPECT_TRUE(root->propagateOnKeyDown(Fw::KeyA, Fw::KeyboardCtrlModifier));
    EXPECT_EQ(heard(), "grandchild:" + std::to_string(Fw::KeyA) + ":1");

    run("takes = 'nobody'");
    EXPECT_FALSE(root->propagateOnKeyDown(Fw::KeyA, 0));
    EXPECT_EQ(heard(), "grandchild:" + std::to_string(Fw::KeyA) + ":0 child:" + std::to_string(Fw::KeyA) + ":0 root:" +
                           std::to_string(Fw::KeyA) + ":0");

    // A failing handler is logged and the key goes on up the chain.
    run("function grandchild:onKeyDown() error('broken handler') end");
    run("takes = 'child'");
    LogCapture log;
    EXPECT_TRUE(root->propagateOnKeyDown(Fw::KeyA, 0));
    EXPECT_TRUE(contains(log.text(), "broken handler"));
    EXPECT_EQ(heard(), "child:" + std::to_string(Fw::KeyA) + ":0");
}

TEST_F(WidgetInputTest, MouseListsRunFromTheTopmostDeepestWidget)
{
    auto window = makeWidget("window", Rect(0, 0, 200, 200));
    auto button = makeChild(window, "button", Rect(10, 10, 50, 20));
    auto label = makeChild(window, "label", Rect(10, 10, 50, 20));
    label->setPhantom(true);
    std::vector<UIWidgetPtr> list;
    window->propagateOnMouseEvent({ 20, 15 }, list, false);
    EXPECT_EQ(ids({ list.begin(), list.end() }), "label button window");

    // A phantom that is draggable stops the search like any other widget.
    label->setDraggable(true);
    list.clear();
    window->propagateOnMouseEvent({ 20, 15 }, list, false);
    EXPECT_EQ(ids({ list.begin(), list.end() }), "label window");

    // Children under a clipping parent's padding are not reached.
    auto panel = makeChild(window, "panel", Rect(100, 100, 50, 50));
    panel->setPadding({ 5, 5, 5, 5 });
    panel->setClipping(true);
    makeChild(panel, "item", Rect(100, 100, 50, 50));
    list.clear();
    window->propagateOnMouseEvent({ 102, 102 }, list, false);
    EXPECT_EQ(ids({ list.begin(), list.end() }), "window");
    list.clear();
    window->propagateOnMouseEvent({ 110, 110 }, list, false);
    EXPECT_EQ(ids({ list.begin(), list.end() }), "item panel window");

    // Moves collect every widget under the point, phantoms too.
    list.clear();
    label->setDraggable(false);
    EXPECT_TRUE(window->propagateOnMouseMove({ 20, 15 }, list));
    EXPECT_EQ(ids({ list.begin(), list.end() }), "button label window");
}

TEST_F(WidgetInputTest, DoubleClicksOpenAWindowOf200Milliseconds)
{
    auto widget = makeWidget("widget");
    handlers(widget, "function widget:onMousePress(p, button) hear('press:' .. pointText(p) .. ':' .. button) end\n"
                     "function widget:onDoubleClick(p) hear('double:' .. pointText(p)) return takesDouble end");
    const Fw::MouseButton left = Fw::MouseLeftButton;

    at(1000);
    widget->onMousePress({ 1, 1 }, left);
    at(1200);
    widget->onMousePress({ 2, 2 }, left);
    EXPECT_EQ(heard(), "press:1,1:1 double:2,2 press:2,2:1");

    at(5000);
    widget->onMousePress({ 3, 3 }, left);
    at(5201);
    widget->onMousePress({ 4, 4 }, left);
    EXPECT_EQ(heard(), "press:3,3:1 press:4,4:1");

    // A handled double click skips the press and keeps the window open.
    run("takesDouble = true");
    at(9000);
    widget->onMousePress({ 5, 5 }, left);
    at(9100);
    EXPECT_TRUE(widget->onMousePress({ 6, 6 }, left));
    at(9150);
    widget->onMousePress({ 7, 7 }, left);
    EXPECT_EQ(heard(), "press:5,5:1 double:6,6 double:7,7");
    EXPECT_EQ(widget->getLastClickPosition(), Point(5, 5));

    // The right button never touches the window.
    widget->onMousePress({ 8, 8 }, Fw::MouseRightButton);
    EXPECT_EQ(heard(), "press:8,8:2");
    EXPECT_EQ(widget->getLastClickPosition(), Point(5, 5));
}

TEST_F(WidgetInputTest, GeometryHandlersTakeTheNewRectangleFirst)
{
    auto widget = makeWidget("widget");
    handlers(widget, "function widget:onGeometryChange(new, old) hear(rectText(new) .. '|' .. rectText(old)) end");
    widget->onGeometryChange(Rect(0, 0, 10, 10), Rect(5, 5, 20, 30));
    EXPECT_EQ(heard(), "5,5,20,30|0,0,10,10");
}

TEST_F(WidgetInputTest, SoundsBelongToEventsAndPlayOnClickAndShow)
{
    auto widget = makeWidget("widget");
    struct Step
    {
        std::function<void()> run;
        int click;
        int show;
    };
    const std::vector<Step> steps = {
        { [&] { widget->setClickSound(7); }, 7, 0 },
        { [&] { widget->addSound(UIWidget::SoundTypeShow, 9); }, 7, 9 },
        { [&] { widget->addSound(0, 5); }, 7, 9 },
        { [&] { widget->addSound(-1, 5); }, 7, 9 },
        { [&] { widget->addSound(UIWidget::SoundTypeClick, 0); }, 0, 9 },
        { [&] { widget->setClickSound(3); }, 3, 9 },
        { [&] { widget->removeSound(UIWidget::SoundTypeShow); }, 3, 0 },
        { [&] { widget->addSound(UIWidget::SoundTypeShow, 4); widget->removeSound(0); }, 0, 0 },
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        steps[i].run();
        EXPECT_EQ(widget->getSound(UIWidget::SoundTypeClick), steps[i].click) << "step " << i;
        EXPECT_EQ(widget->getSound(UIWidget::SoundTypeShow), steps[i].show) << "step " << i;
    }

    widget->setClickSound(11);
    widget->addSound(UIWidget::SoundTypeShow, 12);
    widget->onClick({ 0, 0 });
    widget->setVisible(false);
    widget->setVisible(true);
    widget->playSound(0);
    widget->playSound(5);
    EXPECT_EQ(played, std::vector<int>({ 11, 12 }));
}

TEST_F(WidgetInputTest, GrabsAreReleasedOnlyByTheirHolder)
{
    auto holder = makeChild(g_ui.getRootWidget(), "holder");
    auto other = makeChild(g_ui.getRootWidget(), "other");
    holder->grabMouse();
    holder->grabKeyboard();
    other->ungrabMouse();
    other->ungrabKeyboard();
    EXPECT_EQ(g_ui.getMouseReceiver(), holder);
    EXPECT_EQ(g_ui.getKeyboardReceiver(), holder);
    EXPECT_TRUE(g_ui.isMouseGrabbed());
    holder->ungrabMouse();
    holder->ungrabKeyboard();
    EXPECT_FALSE(g_ui.isMouseGrabbed());
    EXPECT_FALSE(g_ui.isKeyboardGrabbed());

    holder->destroy();
    holder->grabMouse();
    EXPECT_FALSE(g_ui.isMouseGrabbed());
}

TEST_F(WidgetInputTest, NearestChildPrefersTheEarlierOnTies)
{
    auto parent = makeWidget("parent");
    EXPECT_EQ(parent->getNearestChild({ 0, 0 }), nullptr);
    auto left = makeChild(parent, "left", Rect(0, 0, 11, 11));
    auto right = makeChild(parent, "right", Rect(20, 0, 11, 11));
    auto far = makeChild(parent, "far", Rect(100, 100, 11, 11));
    EXPECT_EQ(parent->getNearestChild({ 15, 5 }), left);
    EXPECT_EQ(parent->getNearestChild({ 24, 5 }), right);
    right->setVisible(false);
    EXPECT_EQ(parent->getNearestChild({ 24, 5 }), left);
}

TEST_F(WidgetInputTest, InputOnADestroyedWidgetReachesNoHandler)
{
    auto widget = makeWidget("widget");
    handlers(widget, "function widget:onClick() hear('click') return true end");
    EXPECT_TRUE(widget->onClick({ 0, 0 }));
    widget->destroy();
    EXPECT_FALSE(widget->onClick({ 0, 0 }));
    EXPECT_FALSE(widget->propagateOnKeyText("a"));
    EXPECT_EQ(heard(), "click");
}

TEST(WidgetTranslatorTest, WordsTranslateByTheirTables)
{
    const std::vector<std::pair<std::string, int>> alignments = {
        { "left", 33 }, { "LEFT", 33 }, { "right", 34 }, { "top", 20 }, { "bottom", 24 }, { "topleft", 5 },
        { "Top Left", 5 }, { "topright", 6 }, { "bottomleft", 9 }, { "bottomright", 10 }, { "center", 48 },
        { "left center", 0 }, { "middle", 0 }, { "", 0 },
    };
    for (const auto& [word, value] : alignments)
        EXPECT_EQ(Fw::translateAlignment(word), value) << word;

    const std::vector<std::pair<std::string, int>> placements = {
        { "", 0 }, { "auto", 0 }, { "top-left", 5 }, { "top-right", 6 }, { "bottom-left", 9 }, { "bottom-right", 10 },
        { "left-center", 33 }, { "center-left", 33 }, { "right-center", 34 }, { "center-right", 34 },
        { "top-center", 20 }, { "center-top", 20 }, { "bottom-center", 24 }, { "center-bottom", 24 },
        { "center", 48 }, { "MIDDLE", 48 }, { " center", 5 }, { "sideways", 5 },
    };
    for (const auto& [word, value] : placements)
        EXPECT_EQ(Fw::translatePlacement(word), value) << word;

    const std::vector<std::pair<std::string, int>> edges = {
        { "top", 1 }, { "bottom", 2 }, { "left", 3 }, { "right", 4 }, { "verticalCenter", 5 },
        { "Horizontal Center", 6 }, { "centre", 0 }, { "", 0 },
    };
    for (const auto& [word, value] : edges)
        EXPECT_EQ(Fw::translateAnchorEdge(word), value) << word;

    const std::vector<std::pair<std::string, int>> states = {
        { "active", 1 }, { "focus", 2 }, { " Hover ", 4 }, { "pressed", 8 }, { "disabled", 16 }, { "checked", 32 },
        { "on", 64 }, { "first", 128 }, { "middle", 256 }, { "last", 512 }, { "alternate", 1024 },
        { "dragging", 2048 }, { "hidden", 4096 }, { "mobile", 8192 }, { "hovered", -1 }, { "dis abled", -1 }, { "", -1 },
    };
    for (const auto& [word, value] : states)
        EXPECT_EQ(Fw::translateState(word), value) << word;

    const std::vector<std::pair<std::string, int>> policies = {
        { "first", 1 }, { " LAST ", 2 }, { "none", 0 }, { "fist", 0 },
    };
    for (const auto& [word, value] : policies)
        EXPECT_EQ(Fw::translateAutoFocusPolicy(word), value) << word;
}
