#include "widgettest.h"

#include "resources/kvml/kvmldocument.h"
#include "resources/kvml/kvmlnode.h"

#include <functional>
#include <regex>
#include <sstream>

namespace {

class StyleTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        run("heard = {}\n"
            "function hear(text) heard[#heard + 1] = text end\n");
    }

    // The first node of a small KVML text.
    static KVMLNodePtr style(const std::string& text)
    {
        std::istringstream in(text);
        return KVMLDocument::parse(in, "fixture.kvui")->children().front();
    }

    std::string heard()
    {
        const std::string text = runString("return table.concat(heard, ' ')");
        run("heard = {}");
        return text;
    }

    static std::string keyOf(const KVMLNodePtr& node, const std::string& tag)
    {
        const auto child = node ? node->get(tag) : nullptr;
        return child ? child->value<std::string>() : "-";
    }
};

const char* const HoverStyle = "Button\n"
                               "  color: red\n"
                               "  tint: 10\n"
                               "  $hover:\n"
                               "    color: blue\n"
                               "    glow: on\n"
                               "  $pressed:\n"
                               "    color: black\n"
                               "  $hover !disabled:\n"
                               "    color: green\n";

}

TEST_F(StyleTest, StateSubStylesMergeInOrderAndLeavingRestoresTheBase)
{
    auto widget = makeWidget("button");
    widget->setStyleFromNode(style(HoverStyle));
    EXPECT_EQ(keyOf(widget->getStateStyle(), "color"), "-");

    widget->setState(Fw::HoverState, true);
    EXPECT_EQ(keyOf(widget->getStateStyle(), "color"), "green");
    EXPECT_EQ(keyOf(widget->getStateStyle(), "glow"), "on");
    EXPECT_EQ(widget->getStateStyle()->tag(), "$hover !disabled");

    widget->setState(Fw::DisabledState, true);
    EXPECT_EQ(keyOf(widget->getStateStyle(), "color"), "blue");

    // Back to the base: only keys the base has are restored.
    widget->setState(Fw::HoverState, false);
    EXPECT_EQ(keyOf(widget->getStateStyle(), "color"), "red");
    EXPECT_EQ(keyOf(widget->getStateStyle(), "glow"), "-");
    EXPECT_EQ(keyOf(widget->getStateStyle(), "tint"), "-");
}

TEST_F(StyleTest, UnknownStateWordsNeverMatchAndNegatedAlwaysDo)
{
    auto widget = makeWidget("w");
    widget->setStyleFromNode(style("Panel\n"
                                   "  $sparkling:\n"
                                   "    a: 1\n"
                                   "  $!sparkling:\n"
                                   "    b: 2\n"
                                   "  $   :\n"
                                   "    c: 3\n"));
    EXPECT_EQ(keyOf(widget->getStateStyle(), "a"), "-");
    EXPECT_EQ(keyOf(widget->getStateStyle(), "b"), "2");
    EXPECT_EQ(keyOf(widget->getStateStyle(), "c"), "3");
}

TEST_F(StyleTest, ExpressionKeysRunOncePerNodeAndFailuresNameTheirPlace)
{
    run("calls = 0 function label() calls = calls + 1 return 'Ok ' .. calls end");
    auto widget = makeWidget("w");
    setGlobal("w", widget);
    run("function w:onStyleApply(name, node) hear(name .. ':' .. tostring(node.text)) end");
    const KVMLNodePtr node = style("Label\n  !text: label()\n");
    widget->applyStyle(node);
    widget->applyStyle(node);
    EXPECT_EQ(runString("return tostring(calls)"), "1");
    EXPECT_EQ(heard(), "Label:Ok 1 Label:Ok 1");
    EXPECT_EQ(keyOf(node, "text"), "Ok 1");

    // A failing key: logged with its place, the first style still to come.
    auto other = makeWidget("other");
    LogCapture log;
    other->applyStyle(style("Label\n  id: renamed\n  !text: error('no such text')\n"));
    const std::string text = log.text();
    EXPECT_TRUE(contains(text, "failed to apply style to widget 'other'")) << text;
    EXPECT_TRUE(contains(text, "fixture.kvui")) << text;
    EXPECT_TRUE(contains(text, "[!text]")) << text;
    EXPECT_TRUE(other->hasProperty(FlagFirstOnStyle));
    EXPECT_FALSE(other->hasProperty(FlagLoadingStyle));
    EXPECT_EQ(other->getId(), "other");
}

TEST_F(StyleTest, TheFirstStyleFocusesByTheParentsPolicy)
{
    for (const auto policy : { Fw::AutoFocusFirst, Fw::AutoFocusLast, Fw::AutoFocusNone }) {
        auto window = makeWidget("window");
        window->setAutoFocusPolicy(policy);
        auto a = makeChild(window, "a");
        auto b = makeChild(window, "b");
        a->applyStyle(style("Field\n  x: 1\n"));
        b->applyStyle(style("Field\n  x: 1\n"));
        // Only the first style focuses.
        a->applyStyle(style("Field\n  x: 2\n"));
        const UIWidgetPtr expected = policy == Fw::AutoFocusFirst ? a : policy == Fw::AutoFocusLast ? b : nullptr;
        EXPECT_EQ(window->getFocusedChild(), expected) << int(policy);
        EXPECT_FALSE(a->hasProperty(FlagFirstOnStyle));
    }
}

TEST_F(StyleTest, StylesAreSetByNameMergedAndCheckedOnce)
{
    auto widget = makeWidget("w");
    LogCapture log;
    widget->setStyle("Missing");
    EXPECT_TRUE(contains(log.text(), "unable to retrieve style 'Missing': not a defined style"));
    EXPECT_EQ(widget->getStyle(), nullptr);

    const KVMLNodePtr defined = style(HoverStyle);
    defined->setTag("Button < UIWidget");
    g_ui.importStyleNode(defined);
    widget->setStyle("Button");
    ASSERT_NE(widget->getStyle(), nullptr);
    EXPECT_NE(widget->getStyle(), defined);
    EXPECT_EQ(widget->getStyleName(), "Button");

    widget->mergeStyle(style("Extra\n  note: 1\n"));
    EXPECT_EQ(widget->getStyleName(), "Button");
    EXPECT_EQ(keyOf(widget->getStyle(), "note"), "1");

    // Without a style of its own the widget keeps a copy of the merged node.
    auto plain = makeWidget("plain");
    const KVMLNodePtr extra = style("Extra\n  note: 2\n");
    plain->mergeStyle(extra);
    ASSERT_NE(plain->getStyle(), nullptr);
    EXPECT_NE(plain->getStyle(), extra);
    EXPECT_EQ(keyOf(plain->getStyle(), "note"), "2");

    setGlobal("w", widget);
    run("function w:onCheckChange(checked) hear('checked:' .. tostring(checked)) end");
    widget->setChecked(true);
    widget->setChecked(true);
    widget->setChecked(false);
    EXPECT_EQ(heard(), "checked:true checked:false");
    widget->setOn(true);
    EXPECT_TRUE(widget->isOn());
}

TEST_F(StyleTest, UpdatesRequestedWhileLoadingRunOnceOnTheNextPass)
{
    auto widget = makeWidget("w");
    widget->setStyleFromNode(style(HoverStyle));
    setGlobal("w", widget);
    // A handler that changes states while the style loads.
    g_lua.bindGlobalFunction("hoverOn", [widget](LuaInterface*) {
        widget->setState(Fw::HoverState, true);
        widget->setState(Fw::PressedState, true);
        return 0;
    });
    run("function w:onStyleApply() hear('apply') hoverOn() end");
    widget->applyStyle(style("Label\n  x: 1\n"));
    // The first change defers; a second one while that is pending runs at once.
    EXPECT_TRUE(widget->hasProperty(FlagStyleUpdatePending));
    EXPECT_EQ(heard(), "apply apply");
    settle();
    EXPECT_FALSE(widget->hasProperty(FlagStyleUpdatePending));
    EXPECT_EQ(keyOf(widget->getStateStyle(), "color"), "green");
}

TEST_F(StyleTest, ChildIndexStatesFollowThePositions)
{
    auto parent = makeWidget("parent");
    std::vector<UIWidgetPtr> children;
    for (int i = 0; i < 4; ++i)
        children.push_back(makeChild(parent, "c" + std::to_string(i)));
    parent->lowerChild(children[3]);
    settle();
    const std::vector<std::vector<bool>> expected = {
        { true, false, false, true }, { false, true, false, false }, { false, true, false, true }, { false, false, true, false },
    };
    for (int i = 0; i < 4; ++i) {
        const auto& child = parent->getChildren()[static_cast<size_t>(i)];
        EXPECT_EQ(std::vector<bool>({ child->hasState(Fw::FirstState), child->hasState(Fw::MiddleState),
                                      child->hasState(Fw::LastState), child->hasState(Fw::AlternateState) }),
                  expected[static_cast<size_t>(i)])
            << child->getId();
    }
}

TEST_F(StyleTest, OverflowWordsSetClippingAndScrollingKeepsOneBoundBar)
{
    struct Case
    {
        std::string word;
        uint8_t type;
        bool clipping;
    };
    auto loose = makeWidget("loose");
    for (const Case& c : std::vector<Case>{ { "SCROLL", OverflowScroll, true }, { " scroll", OverflowVisible, false },
                                            { "hidden", OverflowHidden, true }, { "auto", OverflowAuto, false },
                                            { "clip", OverflowClip, true }, { "visible", OverflowVisible, false } }) {
        loose->setOverflow(c.word);
        EXPECT_EQ(loose->getOverflow(), c.type) << c.word;
        EXPECT_EQ(loose->isClipping(), c.clipping) << c.word;
    }
    EXPECT_EQ(loose->getVerticalScrollBar(), nullptr);

    run("function UIWidget:setStep(step) hear('step:' .. step) end\n"
        "function UIWidget:setPixelsScroll(on) hear('pixels:' .. tostring(on)) end");
    g_ui.importStyleNode(style("VerticalScrollBar < UIWidget"));
    auto parent = makeWidget("parent", Rect(0, 0, 300, 300));
    auto list = makeChild(parent, "list", Rect(10, 10, 100, 200));
    auto after = makeChild(parent, "after");
    setGlobal("list", list);
    run("function list:setVerticalScrollBar(bar) hear('bar:' .. tostring(bar:getParent():getId())) end");

    list->setOverflow("scroll");
    list->setOverflow("scroll");
    const UIWidgetPtr bar = list->getVerticalScrollBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(heard(), "bar:parent step:48 pixels:true");
    EXPECT_EQ(parent->getChildByIndex(2), bar);
    EXPECT_EQ(parent->getChildByIndex(3), after);
    EXPECT_EQ(bar->getAnchors(), std::vector<Fw::AnchorEdge>({ Fw::AnchorTop, Fw::AnchorRight, Fw::AnchorBottom }));
    EXPECT_EQ(bar->getAnchorType(Fw::AnchorRight), Fw::AnchorRight);
    EXPECT_FALSE(bar->isInHtmlFlow());

    list->setOverflow("hidden");
    EXPECT_FALSE(bar->isExplicitlyVisible());
    list->setOverflow("scroll");
    EXPECT_TRUE(bar->isExplicitlyVisible());
    EXPECT_EQ(list->getVerticalScrollBar(), bar);
    EXPECT_EQ(parent->getChildCount(), 3);
    EXPECT_EQ(heard(), "");
}

TEST_F(StyleTest, BaseKeysSetTheirFields)
{
    auto parent = makeWidget("parent", Rect(0, 0, 200, 200));
    struct Row
    {
        std::string keys;
        std::function<bool(const UIWidgetPtr&)> holds;
    };
    const std::vector<Row> rows = {
        { "background-draw-order: 9", [](auto& w) { return w->getBackgroundDrawOrder() == 4; } },
        { "text-draw-order: 260", [](auto& w) { return w->getTextDrawOrder() == 4; } },
        { "min-width: 50%", [](auto& w) { return w->getMinSize().width == 50; } },
        { "color: #ff0000", [](auto& w) { return w->getColor() == Color::red; } },
        { "background-color: #00ff00", [](auto& w) { return w->getBackgroundColor() == Color::green; } },
        { "rect: 5 6 30 40", [](auto& w) { return w->getRect() == Rect(5, 6, 30, 40); } },
        { "size: 30 40", [](auto& w) { return w->getRect().width() == 30 && w->getRect().height() == 40; } },
        { "opacity: 1.5", [](auto& w) { return w->getOpacity() == 1.0f; } },
        { "border: 1px solid red", [](auto& w) { return w->getBorderWidth().left == 1 && w->getBorderColorTop() == Color::red; } },
        { "border: red 1", [](auto& w) { return w->getBorderWidth().top == 1 && w->getBorderColorTop() == Color::red; } },
        { "border: none", [](auto& w) { return w->getBorderWidth().top == 0 && w->getBorderColorTop() == Color::alpha; } },
        { "margin: 1 2 3 4 5", [](auto& w) { return w->getMargin().top == 1 && w->getMargin().right == 2 && w->getMargin().bottom == 3 && w->getMargin().left == 4; } },
        { "margin: 7 8", [](auto& w) { return w->getMargin().top == 7 && w->getMargin().bottom == 7 && w->getMargin().left == 8; } },
        { "margin: auto 10", [](auto& w) { return w->getMarginAuto().top && w->getMarginAuto().bottom && !w->getMarginAuto().left && w->getMargin().right == 10 && w->getMargin().top == 0; } },
        { "padding: 1 2 3", [](auto& w) { return w->getPadding().top == 1 && w->getPadding().right == 2 && w->getPadding().bottom == 3 && w->getPadding().left == 2; } },
        { "padding: 1 2 3 4 5", [](auto& w) { return w->getPadding().top == 0 && w->getPadding().left == 0; } },
        { "display: BLOCK", [](auto& w) { return w->getDisplay() == 1; } },
        { "visibility: Visible", [](auto& w) { return !w->isExplicitlyVisible(); } },
        { "visibility: visible", [](auto& w) { return w->isExplicitlyVisible(); } },
        { "phantom: true\npointer-events: auto", [](auto& w) { return !w->isPhantom(); } },
        { "focusable: false\ndraggable: true", [](auto& w) { return !w->isFocusable() && w->isDraggable(); } },
        { "auto-focus: first", [](auto& w) { return w->getAutoFocusPolicy() == Fw::AutoFocusFirst; } },
        { "click-sound: 7", [](auto& w) { return w->getSound(UIWidget::SoundTypeClick) == 7; } },
        { "flex-flow: column wrap", [](auto& w) { return w->getFlexStyle().flexDirection == 2 && w->getFlexStyle().flexWrap == 1; } },
        { "gap: 6px", [](auto& w) { return w->getRowGap() == 6 && w->getColumnGap() == 6; } },
        { "order: 3", [](auto& w) { return w->getFlexStyle().flexOrder == 3; } },
        { "clear: both", [](auto& w) { return w->getClearType() == 3; } },
        { "overflow: scroll", [](auto& w) { return w->isClipping(); } },
        { "anchors.fill: parent", [](auto& w) { return w->getRect() == Rect(0, 0, 200, 200); } },
        { "anchors.none: none\nanchors.top: parent.bottom", [](auto& w) { return w->getAnchorType(Fw::AnchorTop) == Fw::AnchorBottom; } },
        { "anchors.top: prev.bottom\nanchors.left: parent.left", [](auto& w) { return w->getAnchorType(Fw::AnchorTop) == Fw::AnchorBottom && w->getRect().x1 == 0; } },
        { "events: text-click bogus", [](auto& w) { return w->hasEventListener(UIWidget::EVENT_TEXT_CLICK); } },
        { "layout: verticalBox", [](auto& w) { return w->getLayout() != nullptr; } },
    };
    for (const auto& row : rows) {
        auto widget = makeChild(parent, {}, Rect(0, 0, 10, 10));
        LogCapture log;
        widget->applyStyle(style("Panel\n  " + std::regex_replace(row.keys, std::regex("\n"), "\n  ") + "\n"));
        // Anchors of a style are placed by one deferred pass.
        settle();
        EXPECT_TRUE(row.holds(widget)) << row.keys << "\n" << log.text();
        widget->destroy();
    }
}

TEST_F(StyleTest, AFailingKeyStopsItsNodeAndKeepsTheKeysBefore)
{
    auto parent = makeWidget("parent");
    struct Row
    {
        std::string keys;
        std::string message;
    };
    const std::vector<Row> rows = {
        { "opacity: half", "failed to cast node value 'half' to type" },
        { "display: sideways", "Invalid display value 'sideways'" },
        { "border: solid", "border param must include width and color" },
        { "anchors.top: parent", "invalid anchor description" },
        { "anchors.middle: parent.top", "invalid anchor edge" },
        { "anchors.top: parent.middle", "invalid anchor target edge" },
        { "layout: spiral", "cannot determine layout type" },
    };
    for (const auto& row : rows) {
        auto widget = makeChild(parent, "w", Rect(0, 0, 10, 10));
        LogCapture log;
        widget->applyStyle(style("Panel\n  color: #ff0000\n  " + row.keys + "\n  focusable: false\n"));
        const std::string text = log.text();
        EXPECT_TRUE(contains(text, "failed to apply style to widget 'w'")) << row.keys;
        EXPECT_TRUE(contains(text, row.message)) << row.keys << "\n" << text;
        EXPECT_EQ(widget->getColor(), Color::red) << row.keys;
        EXPECT_TRUE(widget->isFocusable()) << row.keys;
        EXPECT_TRUE(widget->hasProperty(FlagFirstOnStyle)) << row.keys;
        widget->destroy();
    }

    // Anchors of a widget without a parent fail only on its first style.
    auto loose = makeWidget("loose");
    {
        LogCapture log;
        loose->applyStyle(style("Panel\n  anchors.top: parent.top\n"));
        EXPECT_TRUE(contains(log.text(), "cannot create anchor, there is no parent widget!"));
    }
    loose->applyStyle(style("Panel\n  x: 1\n"));
    LogCapture quiet;
    loose->applyStyle(style("Panel\n  anchors.top: parent.top\n"));
    EXPECT_FALSE(contains(quiet.text(), "failed to apply style"));
}

TEST_F(StyleTest, ScriptFieldsComeFromTheFirstStyleAndHashTextsStayText)
{
    auto widget = makeWidget("w");
    setGlobal("w", widget);
    widget->applyStyle(style("Panel\n  @onClick: hear('clicked')\n  &tag: #raw text\n  &sum: 1 + 2\n"));
    widget->onClick({ 0, 0 });
    EXPECT_EQ(heard(), "clicked");
    EXPECT_EQ(runString("return w.tag .. ' ' .. w.sum"), "#raw text 3");
    widget->applyStyle(style("Panel\n  @onClick: hear('again')\n"));
    widget->onClick({ 0, 0 });
    EXPECT_EQ(heard(), "clicked");
}

TEST_F(StyleTest, AbsolutePositionKeepsPixelSizesOfPageWidgets)
{
    auto widget = makeWidget("w", Rect(0, 0, 10, 10));
    bindHtmlNode(widget, makeHtmlNode("w"));
    widget->setPadding({ 0, 5, 0, 5 });
    widget->setSizeFromText(true, "100px");
    for (int i = 0; i < 3; ++i)
        widget->applyStyle(style("Panel\n  position: absolute\n"));
    EXPECT_EQ(widget->getWidthLength().value, 110);
    EXPECT_EQ(widget->getRect().width(), 110);
    widget->setSizeFromText(false, "auto");
    widget->applyStyle(style("Panel\n  position: absolute\n"));
    EXPECT_EQ(widget->getHeightLength().unit, SizeLength::FitContent);
    settle();
    widget->destroy();
}
