#include "flex_fixture.h"

#include "ui/layout/flexremeasure.h"
#include "ui/base/csstypes.h"
#include "ui/htmllayout/htmltasks.h"
#include "ui/base/uiflexkeywords.h"

#include <cmath>
#include <limits>
#include <new>

// Outside the unnamed namespace: scripts know classes by their full name.
// A widget whose text layout runs its container's layout again, or fails.
class FlexReachingWidget : public UIWidget
{
public:
    void updateTextLayout() override
    {
        ++calls;
        if (failing)
            throw std::bad_alloc();
        if (getParent())
            getParent()->layoutFlex();
    }
    int calls{ 0 };
    bool failing{ false };
};

namespace {

using FlexLayoutTest = FlexTest;

struct LayoutCase
{
    const char* name;
    const char* container;
    std::vector<std::string> items;
    const char* expected;
};

// Items are "id|declarations" or "id|declarations|text".
TEST_F(FlexLayoutTest, ContainersPlaceTheirItems)
{
    const LayoutCase cases[] = {
        { "hidden and absolute only", "display: flex; width: 300px; height: 100px",
          { "a|display: none; width: 50px; height: 20px", "b|position: absolute; width: 50px; height: 20px" },
          "a 0 0 50 20, b 0 0 50 20" },
        { "order", "display: flex; width: 300px; height: 100px",
          { "a|width: 50px; height: 20px", "b|order: -1; width: 50px; height: 20px", "c|width: 50px; height: 20px" },
          "a 50 0 50 20, b 0 0 50 20, c 100 0 50 20" },
        { "half a pixel over stays on the line", "display: flex; flex-wrap: wrap; width: 100px; height: 100px",
          { "a|flex-basis: 50.5px; width: 50px; height: 20px", "b|flex-basis: 50px; width: 50px; height: 20px" },
          "a 0 0 50 20, b 50 0 50 20" },
        { "0.6 pixel over wraps", "display: flex; flex-wrap: wrap; width: 100px; height: 100px",
          { "a|flex-basis: 50.6px; width: 50px; height: 20px", "b|flex-basis: 50px; width: 50px; height: 20px" },
          "a 0 0 51 20, b 0 50 50 20" },
        { "growing freezes at the maximum", "display: flex; width: 300px; height: 100px",
          { "a|flex-grow: 1; max-width: 100; width: 50px; height: 20px", "b|flex-grow: 1; width: 50px; height: 20px" },
          "a 0 0 100 20, b 100 0 200 20" },
        { "shrinking freezes at the minimum", "display: flex; width: 100px; height: 100px",
          { "a|min-width: 80; width: 100px; height: 20px", "b|width: 100px; height: 20px" },
          "a 0 0 80 20, b 80 0 20 20" },
        { "two auto margins centre", "display: flex; justify-content: flex-end; width: 300px; height: 100px",
          { "a|margin-left: auto; margin-right: auto; width: 100px; height: 20px" }, "a 100 0 100 20" },
        { "space-between with one item", "display: flex; justify-content: space-between; width: 300px; height: 100px",
          { "a|width: 50px; height: 20px" }, "a 0 0 50 20" },
        { "space-around with a gap", "display: flex; justify-content: space-around; column-gap: 10; width: 130px; height: 100px",
          { "a|width: 50px; height: 20px", "b|width: 50px; height: 20px" }, "a 10 0 50 20, b 80 0 50 20" },
        { "space-evenly", "display: flex; justify-content: space-evenly; width: 200px; height: 100px",
          { "a|width: 50px; height: 20px", "b|width: 50px; height: 20px" }, "a 33 0 50 20, b 117 0 50 20" },
        { "flex-end overflows at the start", "display: flex; justify-content: flex-end; width: 100px; height: 100px",
          { "a|flex-shrink: 0; width: 80px; height: 20px", "b|flex-shrink: 0; width: 80px; height: 20px" },
          "a -60 0 80 20, b 20 0 80 20" },
        { "wrap-reverse", "display: flex; flex-wrap: wrap-reverse; width: 100px; height: 100px",
          { "a|width: 60px; height: 20px", "b|width: 60px; height: 20px", "c|width: 60px; height: 20px" },
          "a 0 67 60 20, b 0 33 60 20, c 0 0 60 20" },
        { "baseline is start", "display: flex; align-items: baseline; width: 300px; height: 100px",
          { "a|width: 24px; height: 16px" }, "a 0 0 24 16" },
        { "stretch fills the line", "display: flex; width: 300px; height: 100px",
          { "a|width: 24px; height: fit-content" }, "a 0 0 24 100" },
        { "row-reverse", "display: flex; flex-direction: row-reverse; width: 300px; height: 100px",
          { "a|width: 50px; height: 20px", "b|width: 50px; height: 20px" }, "a 250 0 50 20, b 200 0 50 20" },
        { "column-reverse", "display: flex; flex-direction: column-reverse; width: 300px; height: 100px",
          { "a|width: 50px; height: 20px", "b|width: 50px; height: 20px" }, "a 0 80 50 20, b 0 60 50 20" },
        { "column stretches widths", "display: flex; flex-direction: column; width: 300px; height: 100px",
          { "a|width: auto; height: 20px", "b|width: 50px; height: 20px; align-self: center" },
          "a 0 0 300 20, b 125 20 50 20" },
        { "halves round away from zero below zero", "display: flex; justify-content: center; width: 100px; height: 100px",
          { "a|flex-shrink: 0; flex-basis: 50.5px; height: 20px", "b|flex-shrink: 0; flex-basis: 50.5px; height: 20px" },
          "a -1 0 51 20, b 50 0 51 20" },
        { "halves round away from zero above zero", "display: flex; justify-content: center; width: 100px; height: 100px",
          { "a|flex-basis: 49.5px; height: 20px", "b|flex-basis: 49.5px; height: 20px" }, "a 1 0 50 20, b 50 0 50 20" },
        // Pixel sizes are border-box sizes: the borders come off the rectangle.
        { "paddings, borders and gaps", "display: flex; padding: 5; gap: 10; width: 200px; height: 100px",
          { "a|border-width: 2; width: 46px; height: 20px", "b|margin: 3; width: 50px; height: 20px" },
          "a 5 5 42 16, b 64 8 50 20" },
    };
    for (const LayoutCase& c : cases) {
        auto container = box(nullptr, "container", c.container);
        for (const auto& item : c.items) {
            const auto fields = stdext::split(item, "|");
            box(container, fields[0], fields[1], fields.size() > 2 ? fields[2] : std::string());
        }
        container->layoutFlex();
        EXPECT_EQ(rects(container), c.expected) << c.name;
        EXPECT_FALSE(container->isInFlexLayout());
        EXPECT_EQ(flexDepth(), 0);
        container->destroy();
    }
}

TEST_F(FlexLayoutTest, InlineFlexShrinksToItsLongestLineAndSchedulesItsParent)
{
    auto page = box(nullptr, "page", "width: fit-content; height: 200px");
    page->setRect(Rect(0, 0, 500, 200));
    auto row = box(page, "row", "display: inline-flex; padding: 5; min-width: 60; width: auto; height: 30px");
    box(row, "a", "width: 50px; height: 20px");
    box(row, "b", "width: 30px; height: 20px");
    settle();
    // The settle ran the row's pass already: widen it again to see it shrink.
    row->resize(200, 30);
    page->setPropertyRaw(FlagHtmlUpdatePending | FlagHtmlRelayoutPending, false);
    const_cast<SizeLength&>(page->getWidthLength()).pending = false;

    row->layoutFlex();
    EXPECT_EQ(row->getRect().width(), 90);
    EXPECT_EQ(rects(row), "a 5 5 50 20, b 55 5 30 20");
    EXPECT_TRUE(page->getWidthLength().pending);
    EXPECT_TRUE(page->hasProperty(FlagHtmlUpdatePending));
    EXPECT_EQ(g_htmlTasks.back(), page);

    // The minimum width holds against a shorter line.
    row->getChildByIndex(1)->setDisplay(DisplayNone);
    row->layoutFlex();
    EXPECT_EQ(row->getRect().width(), 60);
}

TEST_F(FlexLayoutTest, NestedContainersLayOutEachOtherThroughTheirPasses)
{
    auto outer = box(nullptr, "outer", "display: flex; flex-direction: column; width: 200px; height: 100px");
    auto row = box(outer, "row", "display: flex; width: auto; height: 40px");
    box(row, "a", "flex-grow: 1; width: 10px; height: 20px");
    box(row, "b", "flex-grow: 3; width: 10px; height: 20px");
    box(outer, "tail", "width: 20px; height: 10px");
    outer->layoutFlex();
    EXPECT_EQ(rects(outer), "row 0 0 200 40, tail 0 40 20 10");
    EXPECT_EQ(rects(row), "a 0 0 55 20, b 55 0 145 20");
}

TEST_F(FlexLayoutTest, TheThirtyThirdNestedContainerIsSkippedWithOneWarning)
{
    auto root = box(nullptr, "c0", "display: flex; width: 100px; height: 100px");
    UIWidgetPtr innermost = root;
    for (int level = 1; level < 33; ++level)
        innermost = box(innermost, "c" + std::to_string(level), "display: flex; width: 100px; height: 100px");
    auto leaf = box(innermost, "leaf", "width: 10px; height: 10px");
    leaf->setRect(Rect(5, 5, 10, 10));

    LogCapture log;
    root->layoutFlex();
    const std::string text = log.text();
    const std::string warning = "LayoutFlex: maximum nesting depth (32) exceeded, skipping layout";
    const size_t first = text.find(warning);
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find(warning, first + 1), std::string::npos) << text;
    EXPECT_EQ(leaf->getRect(), Rect(5, 5, 10, 10));
    EXPECT_EQ(flexDepth(), 0);
}

TEST_F(FlexLayoutTest, AChildReachingBackIntoItsContainerDoesNotReenterIt)
{
    auto container = box(nullptr, "container", "display: flex; width: 300px; height: 100px");
    g_lua.registerClass("FlexReachingWidget", "UIWidget");
    auto child = std::make_shared<FlexReachingWidget>();
    child->setId("child");
    bindHtmlNode(child, makeHtmlNode("child"));
    container->addChild(child);
    child->setSizeFromText(true, "40px");
    child->setSizeFromText(false, "auto");
    container->layoutFlex();
    EXPECT_EQ(child->calls, 1);
    EXPECT_EQ(rects(container), "child 0 0 40 100");

    // A failure leaves the container and the depth as they were.
    child->failing = true;
    child->resize(40, 0);
    EXPECT_THROW(container->layoutFlex(), std::bad_alloc);
    child->failing = false;
    EXPECT_FALSE(container->isInFlexLayout());
    EXPECT_EQ(flexDepth(), 0);
    child->destroy();
}

TEST_F(FlexLayoutTest, BadValuesGiveFiniteRectangles)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    auto container = box(nullptr, "container", "display: flex; flex-wrap: wrap; width: 0px; height: 100px");
    struct Bad
    {
        float grow, shrink;
        uint8_t basisUnit;
        float basis;
    };
    for (const Bad bad : { Bad{ -1, -1, FlexBasisPx, -50 }, Bad{ inf, inf, FlexBasisPx, inf }, Bad{ nan, nan, FlexBasisPercent, nan },
                           Bad{ 1, 1, FlexBasisPx, 1e30f }, Bad{ inf, 0, FlexBasisAuto, 0 } }) {
        auto item = box(container, "item", "width: 10px; height: 10px");
        item->setFlexGrow(bad.grow);
        item->setFlexShrink(bad.shrink);
        item->setFlexBasis(bad.basisUnit, bad.basis);
    }
    for (int width : { 0, 300 }) {
        container->resize(width, 100);
        container->layoutFlex();
        for (const auto& item : container->getChildren()) {
            const Rect& r = item->getRect();
            EXPECT_TRUE(r.width() >= 0 && r.width() <= (1 << 30) && r.height() >= 0 && std::abs(r.x1) <= (1 << 30))
                << width << ": " << rects(container);
        }
    }
}

TEST_F(FlexLayoutTest, TenThousandItemsWrapIntoRows)
{
    auto container = box(nullptr, "container", "display: flex; flex-wrap: wrap; width: 1000px; height: 10px");
    // Plain widgets: page widgets would spend the time in the tree's own bookkeeping.
    for (int i = 0; i < 10000; ++i) {
        auto item = makeChild(container);
        item->setSizeFromText(true, "10px");
        item->setSizeFromText(false, "5px");
    }
    container->layoutFlex();
    const Rect& last = container->getChildren().back()->getRect();
    EXPECT_EQ(last, Rect(990, 99 * 5, 10, 5));
}

}
