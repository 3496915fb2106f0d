#include "widgettest.h"

#include "app/stdext/geometryclamp.h"
#include "script/api/ui/uiwidgetaccessorsapi.h"
#include "script/api/ui/uiwidgettextapi.h"
#include "ui/htmllayout/htmltasks.h"

#include <cmath>

namespace {

class WidgetGeometryTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        run("heard = {}\n"
            "function hear(text) heard[#heard + 1] = text end\n"
            "function rectText(r) return r.x .. ',' .. r.y .. ',' .. r.width .. ',' .. r.height end\n");
    }

    // Records every geometry script event of the widget.
    void listen(const UIWidgetPtr& widget)
    {
        setGlobal("w", widget);
        run("function w:onWidthChange(new, old) hear('width:' .. new .. ':' .. old) end\n"
            "function w:onHeightChange(new, old) hear('height:' .. new .. ':' .. old) end\n"
            "function w:onResize(old, new) hear('resize:' .. rectText(old) .. '>' .. rectText(new)) end\n"
            "function w:onGeometryChange(new, old) hear('geometry:' .. rectText(new) .. '<' .. rectText(old)) end\n");
    }

    std::string heard()
    {
        const std::string text = runString("return table.concat(heard, ' ')");
        run("heard = {}");
        return text;
    }
};

}

TEST_F(WidgetGeometryTest, SizeBoundsClampWithTheMaximumWinning)
{
    struct Case
    {
        Size minSize;
        Size maxSize;
        Rect request;
        Rect expected;
    };
    const std::vector<Case> cases = {
        { { 10, 10 }, { 5, -1 }, Rect(0, 0, 20, 20), Rect(0, 0, 5, 20) },
        { { 10, 10 }, { -1, -1 }, Rect(3, 4, 2, 2), Rect(3, 4, 10, 10) },
        { { -1, -1 }, { -1, 30 }, Rect(0, 0, -5, 50), Rect::fromCorners(0, 0, -1, 29) },
        { { -1, -1 }, { -1, -1 }, Rect(0, 0, -5, -5), Rect(0, 0, -5, -5) },
        { { 0, 0 }, { 100, 100 }, Rect(7, 7, 150, 50), Rect(7, 7, 100, 50) },
    };
    for (const auto& c : cases) {
        auto widget = makeWidget();
        widget->setMinSize(c.minSize);
        widget->setMaxSize(c.maxSize);
        widget->setRect(c.request);
        EXPECT_EQ(widget->getRect(), c.expected) << c.request.x1 << "," << c.request.y1 << " " << c.request.width()
                                                 << "x" << c.request.height();
    }

    // Bounds apply at once to the current rectangle.
    auto widget = makeWidget({}, Rect(0, 0, 50, 50));
    widget->setMaxWidth(20);
    EXPECT_EQ(widget->getRect(), Rect(0, 0, 20, 50));
}

TEST_F(WidgetGeometryTest, AnEqualRectanglePostsNothingButRewritesTheResolvedWidth)
{
    auto widget = makeWidget({}, Rect(0, 0, 40, 30));
    settle();
    listen(widget);
    EXPECT_FALSE(widget->setRect(Rect(0, 0, 40, 30)));
    EXPECT_FALSE(widget->hasProperty(FlagGeometryEventPending));
    EXPECT_EQ(widget->getWidthLength().resolved, 40);
    EXPECT_EQ(widget->getHeightLength().resolved, 30);
    settle();
    EXPECT_EQ(heard(), "");
}

TEST_F(WidgetGeometryTest, OnePassRaisesOneEventComparingWithTheFirstRectangle)
{
    auto widget = makeWidget({}, Rect(0, 0, 10, 10));
    settle();
    listen(widget);
    for (int i = 1; i <= 1000; ++i)
        widget->setRect(Rect(0, 0, 10 + i, 10));
    settle();
    EXPECT_EQ(heard(), "width:1010:10 resize:0,0,10,10>0,0,1010,10 geometry:0,0,1010,10<0,0,10,10");

    widget->setRect(Rect(0, 0, 99, 99));
    widget->setRect(Rect(0, 0, 1010, 10));
    settle();
    EXPECT_EQ(heard(), "");

    widget->setRect(Rect(5, 6, 1010, 10));
    settle();
    EXPECT_EQ(heard(), "resize:0,0,1010,10>5,6,1010,10 geometry:5,6,1010,10<0,0,1010,10");
}

TEST_F(WidgetGeometryTest, MoveStoresAtOnceAndReportsTheEmptyRectangleAsOld)
{
    auto widget = makeWidget({}, Rect(0, 0, 30, 20));
    settle();
    listen(widget);
    widget->move(10, 10);
    widget->move(12, 14);
    EXPECT_EQ(widget->getRect(), Rect(12, 14, 30, 20));
    EXPECT_TRUE(widget->hasProperty(FlagMovePending));
    settle();
    EXPECT_FALSE(widget->hasProperty(FlagMovePending));
    EXPECT_EQ(heard(), "width:30:0 height:20:0 resize:0,0,0,0>12,14,30,20 geometry:12,14,30,20<0,0,0,0");
    widget->setPosition({ 12, 14 });
    EXPECT_FALSE(widget->hasProperty(FlagMovePending));
}

TEST_F(WidgetGeometryTest, BindingToTheParentMovesButNeverResizes)
{
    auto parent = makeWidget("parent", Rect(100, 100, 100, 100));
    parent->setPadding({ 10, 10, 10, 10 });
    struct Case
    {
        Rect start;
        Rect expected;
    };
    const std::vector<Case> cases = {
        { Rect(150, 150, 60, 60), Rect(130, 130, 60, 60) },
        { Rect(50, 120, 20, 20), Rect(110, 120, 20, 20) },
        { Rect(0, 0, 200, 10), Rect(110, 110, 200, 10) },
        { Rect(120, 120, 10, 10), Rect(120, 120, 10, 10) },
    };
    for (const auto& c : cases) {
        auto child = makeChild(parent, {}, c.start);
        child->bindRectToParent();
        EXPECT_EQ(child->getRect(), c.expected);
        parent->removeChild(child);
    }
}

TEST_F(WidgetGeometryTest, ChildrenRectCoversVisibleChildrenAndAtLeastThePadding)
{
    script::registerUiWidgetAccessorsApi();
    script::registerUiWidgetTextApi();
    auto parent = makeWidget("parent", Rect(0, 0, 100, 100));
    parent->setPadding({ 5, 5, 5, 5 });
    EXPECT_EQ(parent->getChildrenRect(), parent->getPaddingRect());
    auto a = makeChild(parent, "a", Rect(10, 10, 20, 20));
    auto b = makeChild(parent, "b", Rect(200, 50, 20, 20));
    b->setMargin({ 0, 4, 0, 0 });
    auto hidden = makeChild(parent, "hidden", Rect(-500, -500, 10, 10));
    hidden->setVisible(false);
    EXPECT_EQ(parent->getChildrenRect(), Rect::fromCorners(10, 10, 223, 99));
}

TEST_F(WidgetGeometryTest, AMovedFlexContainerCarriesItsSubtree)
{
    auto flex = makeWidget("flex", Rect(0, 0, 100, 100));
    bindHtmlNode(flex, makeHtmlNode("flex"));
    flex->setDisplayRaw(4);
    auto item = makeChild(flex, "item", Rect(10, 10, 20, 20));
    auto inner = makeChild(item, "inner", Rect(12, 12, 5, 5));
    flex->setRect(Rect(50, 30, 100, 100));
    EXPECT_EQ(item->getRect(), Rect(60, 40, 20, 20));
    EXPECT_EQ(inner->getRect(), Rect(62, 42, 5, 5));

    // Resized or laid out by its own flex pass: the children stay.
    flex->setRect(Rect(0, 0, 90, 90));
    EXPECT_EQ(item->getRect(), Rect(60, 40, 20, 20));
    flex->setInFlexLayout(true);
    flex->setRect(Rect(10, 10, 90, 90));
    EXPECT_EQ(item->getRect(), Rect(60, 40, 20, 20));
    flex->setInFlexLayout(false);

    // Two kinds of HTML work queue the widget once and post one flush.
    flex->scheduleHtmlTask(FlagHtmlRelayoutPending);
    flex->scheduleHtmlTask(FlagHtmlUpdatePending);
    flex->scheduleHtmlTask(FlagDestroyed);
    item->scheduleHtmlTask(FlagHtmlUpdatePending);
    EXPECT_EQ(g_htmlTasks.size(), 1u);
    EXPECT_TRUE(g_htmlTasksPosted);
    EXPECT_TRUE(flex->hasProperty(FlagHtmlRelayoutPending) && flex->hasProperty(FlagHtmlUpdatePending));
    settle();
    EXPECT_TRUE(g_htmlTasks.empty());
    EXPECT_FALSE(g_htmlTasksPosted);
    EXPECT_FALSE(flex->hasProperty(FlagHtmlRelayoutPending | FlagHtmlUpdatePending));

    flex->setPlacement("bottom-right");
    EXPECT_EQ(flex->getPlacement(), Fw::AlignBottomRight);
    EXPECT_EQ(g_htmlTasks.size(), 1u);
    settle();
    flex->destroy();
    item.reset();
    inner.reset();
}

TEST_F(WidgetGeometryTest, UpdatesHeldTemporarilyResumeOnTheNextPass)
{
    auto parent = makeWidget("parent");
    makeChild(parent, "child");
    setGlobal("parent", parent);
    run("updates = 0 function parent:onLayoutUpdate() updates = updates + 1 end");
    parent->disableUpdateTemporarily();
    parent->updateLayout();
    parent->updateLayout();
    EXPECT_EQ(runString("return tostring(updates)"), "0");
    settle();
    EXPECT_EQ(runString("return tostring(updates)"), "1");
    EXPECT_FALSE(parent->hasProperty(FlagUpdatesDisabled));
}

TEST_F(WidgetGeometryTest, ScriptsReachGeometryAndStyleThroughTheirNames)
{
    run("w = UIWidget.create()\n"
        "w:setRect({ x = 1, y = 2, width = 30, height = 40 })\n"
        "w:setMaxWidth(20)\n"
        "w:setStyleFromNode({ overflow = 'scroll' })\n");
    EXPECT_EQ(runString("local r = w:getPaddingRect() return r.x .. ',' .. r.y .. ',' .. r.width .. ',' .. r.height"), "1,2,20,40");
    EXPECT_EQ(runString("return tostring(w:getStyleName())"), "");
    run("w:destroy()");
}

// Values no sound script sends, through every geometry setter of the script
// API: each is kept inside the geometry limit before any arithmetic, so
// nothing overflows (the sanitizer build watches) and the widget keeps a
// rectangle that layouts can add margins and offsets to.
TEST_F(WidgetGeometryTest, HostileScriptValuesAreClampedBeforeAnyArithmetic)
{
    script::registerUiWidgetAccessorsApi();
    script::registerUiWidgetTextApi();
    auto parent = makeWidget("parent", Rect(0, 0, 100, 100));
    auto widget = makeChild(parent, "w", Rect(10, 10, 20, 20));
    auto inner = makeChild(widget, "inner", Rect(12, 12, 5, 5));
    setGlobal("w", widget);
    widget->setText("hostile");
    const std::string setters =
        "w:setX(v) w:setY(v) w:setPosition({ x = v, y = -v }) w:resize(v, v) w:setSize({ width = -v, height = v })\n"
        "w:setRect({ x = v, y = v, width = v, height = v }) w:setRect({ x = -v, y = -v, width = v, height = v })\n"
        "w:setMinSize({ width = v, height = v }) w:setMaxSize({ width = v, height = -v })\n"
        "w:setMinWidth(v) w:setMaxHeight(v) w:setMarginLeft(v) w:setMarginRight(v) w:setPaddingTop(v) w:setPaddingBottom(v)\n"
        "w:setVirtualOffset({ x = v, y = v }) w:setTextOffset({ x = v, y = v })\n"
        "w:setImageSize({ width = v, height = v }) w:setImageOffset({ x = v, y = v }) w:setImageWidth(v)\n"
        "w:setImageRect({ x = v, y = v, width = v, height = v }) w:setIconSize({ width = v, height = v })\n"
        "w:setIconOffset({ x = v, y = v }) w:setIconRect({ x = -v, y = v, width = v, height = v })\n"
        "w:setFontScale(v) w:setTextAutoResize(true) w:resizeToText() w:bindRectToParent()\n"
        "local a, b, c = w:getPaddingRect(), w:getMarginRect(), w:getChildrenRect()\n";
    constexpr int64_t Limit = 3LL * stdext::GeometryLimit;
    for (const char* value : { "2^31", "-2^31", "2^31 - 1", "-2^31 + 1", "2^53", "0/0", "1/0", "-1/0", "0" }) {
        SCOPED_TRACE(value);
        run(std::string("local v = ") + value + "\n" + setters);
        g_dispatcher.poll();
        for (const Rect& rect : { widget->getRect(), widget->getPaddingRect(), widget->getMarginRect(), widget->getChildrenRect() }) {
            for (int corner : { rect.x1, rect.y1, rect.x2, rect.y2 }) {
                EXPECT_LE(corner, Limit);
                EXPECT_GE(corner, -Limit);
            }
        }
        EXPECT_GT(widget->getFontScale(), 0.0f);
        EXPECT_TRUE(std::isfinite(widget->getFontScale()));
        run("w:setMinSize({ width = -1, height = -1 }) w:setMaxSize({ width = -1, height = -1 }) w:setFontScale(1)");
    }
    EXPECT_EQ(inner->getParent(), widget);
    parent->destroy();
}
