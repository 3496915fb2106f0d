#include "widgettest.h"

#include "resources/kvml/kvmldocument.h"
#include "resources/kvml/kvmlnode.h"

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
                               "  size: 10\n"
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
    EXPECT_EQ(keyOf(widget->getStateStyle(), "size"), "-");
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
    g_ui.defineStyle("Button", defined);
    widget->setStyle("Button");
    ASSERT_NE(widget->getStyle(), nullptr);
    EXPECT_NE(widget->getStyle(), defined);
    EXPECT_EQ(widget->getStyleName(), "Button");

    widget->mergeStyle(style("Extra\n  border: 1\n"));
    EXPECT_EQ(widget->getStyleName(), "Button");
    EXPECT_EQ(keyOf(widget->getStyle(), "border"), "1");

    // Without a style of its own the widget keeps a copy of the merged node.
    auto plain = makeWidget("plain");
    const KVMLNodePtr extra = style("Extra\n  border: 2\n");
    plain->mergeStyle(extra);
    ASSERT_NE(plain->getStyle(), nullptr);
    EXPECT_NE(plain->getStyle(), extra);
    EXPECT_EQ(keyOf(plain->getStyle(), "border"), "2");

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
