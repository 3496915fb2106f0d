#include "flex_fixture.h"

#include "ui/layout/flexremeasure.h"
#include "ui/htmllayout/htmltasks.h"
#include "ui/base/uiflexkeywords.h"

#include <functional>

// Outside the unnamed namespace: scripts know classes by their full name.
// A box of a class of its own: laid out exactly like a plain widget, but a
// container of such boxes is always run in full.
class FlexTwinBox : public UIWidget
{
};

namespace {

class FlexRepeatTest : public FlexTest
{
protected:
    // One container of plain boxes and one of twin boxes, styled alike.
    struct Pair
    {
        UIWidgetPtr plain;
        UIWidgetPtr twin;
    };

    UIWidgetPtr twinBox(const UIWidgetPtr& parent, const std::string& id, const std::string& declarations)
    {
        g_lua.registerClass("FlexTwinBox", "UIWidget");
        auto widget = track(std::make_shared<FlexTwinBox>());
        widget->setId(id);
        bindHtmlNode(widget, makeHtmlNode(id));
        parent->addChild(widget);
        applyDeclarations(widget, declarations);
        return widget;
    }

    Pair makePair(const std::string& container, const std::vector<std::pair<std::string, std::string>>& items)
    {
        Pair pair{ box(nullptr, "plain", container), box(nullptr, "twin", container) };
        for (const auto& [id, declarations] : items) {
            box(pair.plain, id, declarations);
            twinBox(pair.twin, id, declarations);
        }
        return pair;
    }

    // Rectangles and computed sizes of the container and its children.
    static std::string state(const UIWidgetPtr& container)
    {
        const auto lengths = [](const UIWidget& widget) {
            std::string out;
            for (const SizeLength* length : { &widget.getWidthLength(), &widget.getHeightLength() })
                out += " " + std::to_string(length->unit) + "/" + std::to_string(length->value) + "/" +
                       std::to_string(length->resolved) + "/" + std::to_string(length->resolvedGeneration) + "/" +
                       std::to_string(length->pending);
            return out;
        };
        const Rect& r = container->getRect();
        std::string out = std::to_string(r.width()) + "x" + std::to_string(r.height()) + lengths(*container) + ": " +
                          rects(container);
        for (const auto& child : container->getChildren())
            out += ";" + lengths(*child);
        return out;
    }

    static uint64_t invalidationsOf(const UIWidgetPtr& container, int runs)
    {
        const uint64_t before = flexRemeasureInvalidations();
        for (int run = 0; run < runs; ++run)
            container->layoutFlex();
        return flexRemeasureInvalidations() - before;
    }
};

TEST_F(FlexRepeatTest, ARepeatedRunOfPlainBoxesIsLeftOut)
{
    const Pair pair = makePair("display: flex; width: 200px; height: fit-content",
                               { { "a", "width: fit-content; height: fit-content; flex-grow: 1" },
                                 { "b", "width: fit-content; height: fit-content; flex-grow: 2" } });
    invalidationsOf(pair.plain, 2);
    invalidationsOf(pair.twin, 2);
    ASSERT_EQ(state(pair.plain), state(pair.twin));
    // Each run measures the boxes at their content and grows them again.
    EXPECT_GT(invalidationsOf(pair.twin, 3), 0u);
    EXPECT_EQ(invalidationsOf(pair.plain, 3), 0u);
    EXPECT_EQ(state(pair.plain), state(pair.twin));
}

TEST_F(FlexRepeatTest, AnyChangeRunsTheLayoutAgain)
{
    struct Case
    {
        const char* name;
        std::function<void(const UIWidgetPtr& container)> change;
    };
    const auto child = [](const UIWidgetPtr& container, size_t index) { return container->getChildren()[index]; };
    const Case cases[] = {
        { "container resized", [](const UIWidgetPtr& c) { c->resize(150, c->getRect().height()); } },
        { "container padding", [](const UIWidgetPtr& c) { c->setPadding(EdgeSizes{ 0, 7, 0, 3 }); } },
        { "direction", [](const UIWidgetPtr& c) { c->setFlexDirection(FlexDirectionColumn); } },
        { "gap", [](const UIWidgetPtr& c) { c->setColumnGap(9); } },
        { "grow", [&](const UIWidgetPtr& c) { child(c, 0)->setFlexGrow(5); } },
        { "order", [&](const UIWidgetPtr& c) { child(c, 1)->setFlexOrder(-1); } },
        { "grow there and back",
          [&](const UIWidgetPtr& c) {
              child(c, 0)->setFlexGrow(5);
              c->layoutFlex();
              child(c, 0)->setFlexGrow(1);
          } },
        { "width there and back",
          [](const UIWidgetPtr& c) {
              c->resize(120, c->getRect().height());
              c->layoutFlex();
              c->layoutFlex();
              c->resize(200, c->getRect().height());
          } },
        { "margin", [&](const UIWidgetPtr& c) { child(c, 0)->setMargin(EdgeSizes{ 2, 4, 6, 8 }); } },
        { "minimum width", [&](const UIWidgetPtr& c) { child(c, 1)->setMinWidth(120); } },
        { "hidden", [&](const UIWidgetPtr& c) { child(c, 0)->setDisplay(DisplayNone); } },
        { "cross size from CSS", [&](const UIWidgetPtr& c) { child(c, 1)->setSizeFromText(false, "25px"); } },
        { "text", [&](const UIWidgetPtr& c) { child(c, 0)->setText("grown"); } },
        { "child removed", [&](const UIWidgetPtr& c) { c->removeChild(child(c, 0)); } },
        { "stale sizes", [&](const UIWidgetPtr& c) { c->invalidateHtmlSizes(); } },
        { "next generation", [](const UIWidgetPtr&) { ++g_htmlLayoutGeneration; } },
    };
    for (const Case& c : cases) {
        const Pair pair = makePair("display: flex; flex-wrap: wrap; column-gap: 2; width: 200px; height: fit-content",
                                   { { "a", "width: fit-content; height: fit-content; flex-grow: 1" },
                                     { "b", "width: 30px; height: 20px" },
                                     { "c", "width: fit-content; height: fit-content; flex-grow: 2" } });
        invalidationsOf(pair.plain, 3);
        invalidationsOf(pair.twin, 3);
        ASSERT_EQ(state(pair.plain), state(pair.twin)) << c.name;
        c.change(pair.plain);
        if (std::string(c.name) != "next generation")
            c.change(pair.twin);
        for (int run = 0; run < 3; ++run) {
            pair.plain->layoutFlex();
            pair.twin->layoutFlex();
            EXPECT_EQ(state(pair.plain), state(pair.twin)) << c.name << ", run " << run;
        }
        pair.plain->destroy();
        pair.twin->destroy();
    }
}

}
