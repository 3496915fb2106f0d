#include "widgettest.h"

#include "ui/htmllayout/htmltasks.h"
#include "ui/base/uiflexkeywords.h"
#include "ui/base/uilengths.h"

#include <cmath>
#include <limits>

namespace {

class WidgetLengthsTest : public HtmlWidgetTest
{
protected:
    UIWidgetPtr htmlWidget(const std::string& id) { return makeHtmlWidget(id, id, Rect(0, 0, 10, 10)); }
};

std::tuple<int, int, int, bool> parts(const SizeLength& length)
{
    return { length.unit, length.value, length.resolved, length.pending };
}

}

TEST(LengthParsingTest, UnitsNumbersAndGaps)
{
    const std::vector<std::pair<std::string, SizeLength::Unit>> units = {
        { "", SizeLength::Px }, { "12", SizeLength::Px }, { "12px", SizeLength::Px }, { "%", SizeLength::Percent },
        { "50%", SizeLength::Percent }, { "1.5em", SizeLength::Em }, { "12EM", SizeLength::Px },
        { "auto", SizeLength::Auto }, { "fit-content", SizeLength::FitContent }, { "m", SizeLength::Px },
    };
    for (const auto& [text, unit] : units)
        EXPECT_EQ(parseSizeUnit(text), unit) << text;

    EXPECT_EQ(parseLengthNumber("12.5px", SizeLength::Px), 13);
    EXPECT_EQ(parseLengthNumber("50%", SizeLength::Percent), 50);
    EXPECT_EQ(parseLengthNumber("auto", SizeLength::Auto), 0);

    const std::vector<std::pair<std::string, int>> gaps = {
        { "Normal", 0 }, { "", 0 }, { "8px", 8 }, { " 3px ", 3 }, { "1.5em", 2 }, { "-4px", -4 }, { "px", 0 },
    };
    for (const auto& [text, gap] : gaps)
        EXPECT_EQ(parseGapLength(text), gap) << text;
}

TEST(FlexKeywordTest, WordsMapByTheirTables)
{
    EXPECT_EQ(parseFlexDirection("ROW-REVERSE"), FlexDirectionRowReverse);
    EXPECT_EQ(parseFlexDirection(" row-reverse"), FlexDirectionRow);
    EXPECT_EQ(parseFlexDirection("column"), FlexDirectionColumn);
    EXPECT_EQ(parseFlexDirection("column-reverse"), FlexDirectionColumnReverse);
    EXPECT_EQ(parseFlexWrap("wrap"), FlexWrapOn);
    EXPECT_EQ(parseFlexWrap("Wrap-Reverse"), FlexWrapReverse);
    EXPECT_EQ(parseFlexWrap("nowrap"), FlexNoWrap);

    const std::vector<std::pair<std::string, int>> justify = {
        { "flex-end", JustifyEnd }, { "end", JustifyEnd }, { "right", JustifyEnd }, { "left", JustifyStart },
        { "center", JustifyCenter }, { "space-between", JustifySpaceBetween }, { "space-around", JustifySpaceAround },
        { "space-evenly", JustifySpaceEvenly }, { "flex-start", JustifyStart }, { "", JustifyStart },
    };
    for (const auto& [word, value] : justify)
        EXPECT_EQ(parseJustifyContent(word), value) << word;

    const std::vector<std::tuple<std::string, int, int, int>> aligns = {
        // word, align-items, align-content, align-self
        { "flex-start", AlignItemsStart, AlignContentStart, AlignSelfStart },
        { "top", AlignItemsStart, AlignContentStart, AlignSelfStart },
        { "END", AlignItemsEnd, AlignContentEnd, AlignSelfEnd },
        { "bottom", AlignItemsEnd, AlignContentEnd, AlignSelfEnd },
        { "center", AlignItemsCenter, AlignContentCenter, AlignSelfCenter },
        { "baseline", AlignItemsBaseline, AlignContentStretch, AlignSelfBaseline },
        { "space-between", AlignItemsStretch, AlignContentSpaceBetween, AlignSelfStretch },
        { "space-around", AlignItemsStretch, AlignContentSpaceAround, AlignSelfStretch },
        { "space-evenly", AlignItemsStretch, AlignContentSpaceEvenly, AlignSelfStretch },
        { "auto", AlignItemsStretch, AlignContentStretch, AlignSelfAuto },
        { "", AlignItemsStretch, AlignContentStretch, AlignSelfStretch },
    };
    for (const auto& [word, items, content, self] : aligns) {
        EXPECT_EQ(parseAlignItems(word), items) << word;
        EXPECT_EQ(parseAlignContent(word), content) << word;
        EXPECT_EQ(parseAlignSelf(word), self) << word;
    }

    const std::vector<std::tuple<std::string, FlexBasisUnit, float>> bases = {
        { " 20% ", FlexBasisPercent, 20.0f }, { "15PX", FlexBasisPx, 15.0f }, { "12", FlexBasisPx, 12.0f },
        { "12em", FlexBasisAuto, 0.0f }, { "abc%", FlexBasisPercent, 0.0f }, { "auto", FlexBasisAuto, 0.0f },
        { "content", FlexBasisContent, 0.0f }, { "", FlexBasisAuto, 0.0f }, { "2.5e1px", FlexBasisPx, 25.0f },
    };
    for (const auto& [text, unit, value] : bases) {
        const auto [parsedUnit, parsedValue] = parseFlexBasis(text);
        EXPECT_EQ(parsedUnit, unit) << text;
        EXPECT_FLOAT_EQ(parsedValue, value) << text;
    }

    EXPECT_TRUE(isAutoKeyword(" AUTO "));
    EXPECT_FALSE(isAutoKeyword("automatic"));
}

TEST_F(WidgetLengthsTest, SizeTextsStoreUnitsAndResizePixelSizes)
{
    auto widget = htmlWidget("box");
    widget->setPadding({ 0, 5, 0, 5 });
    widget->setSizeFromText(true, " 100PX ");
    EXPECT_EQ(parts(widget->getWidthLength()), std::make_tuple(SizeLength::Px, 110, 100, false));
    EXPECT_EQ(widget->getRect().width(), 110);
    EXPECT_EQ(widget->getHtmlNode()->getStyle("width"), "100px");

    widget->setSizeFromText(false, "auto");
    EXPECT_EQ(parts(widget->getHeightLength()), std::make_tuple(SizeLength::FitContent, 0, -1, true));
    EXPECT_TRUE(widget->hasProperty(FlagHtmlUpdatePending));
    settle();

    // Width auto on a block without a parent: nothing to compute yet.
    auto block = htmlWidget("block");
    block->setDisplayRaw(1);
    block->setSizeFromText(true, "auto");
    EXPECT_EQ(parts(block->getWidthLength()), std::make_tuple(SizeLength::Auto, 0, -1, false));
    EXPECT_FALSE(block->hasProperty(FlagHtmlUpdatePending));
    block->setPositionType(1);
    block->setSizeFromText(true, "auto");
    EXPECT_EQ(block->getWidthLength().unit, SizeLength::FitContent);

    // Percentages of inline widgets wait for nothing.
    auto inlined = htmlWidget("inline");
    inlined->setSizeFromText(true, "50%");
    EXPECT_EQ(parts(inlined->getWidthLength()), std::make_tuple(SizeLength::Percent, 50, -1, false));

    // Without an HTML node a pixel size is the plain size.
    auto plain = makeWidget("plain", Rect(0, 0, 10, 10));
    plain->setPadding({ 0, 5, 0, 5 });
    plain->setSizeFromText(true, "12.5px");
    EXPECT_EQ(plain->getRect().width(), 13);
    EXPECT_EQ(plain->getWidthLength().value, 13);
}

TEST_F(WidgetLengthsTest, FitContentAncestorsAreReappliedAndInsetsKept)
{
    auto outer = htmlWidget("outer");
    auto inner = htmlWidget("inner");
    outer->addChild(inner);
    outer->setSizeFromText(false, "fit-content");
    settle();
    EXPECT_FALSE(outer->hasProperty(FlagHtmlUpdatePending));
    outer->setSizeFromText(true, "20px");
    inner->setSizeFromText(true, "8px");
    EXPECT_TRUE(outer->hasProperty(FlagHtmlUpdatePending));
    EXPECT_TRUE(inner->hasProperty(FlagHtmlRelayoutPending));
    settle();

    inner->invalidateFitContentHeights();
    EXPECT_TRUE(outer->getHeightLength().pending);
    EXPECT_TRUE(outer->hasProperty(FlagHtmlUpdatePending));
    settle();

    inner->setLineHeight(" 18PX");
    EXPECT_EQ(parts(inner->getLineHeight()), std::make_tuple(SizeLength::Px, 18, 18, true));
    inner->setInset("top", "10px");
    inner->setInset("left", "auto");
    inner->setInset("middle", "4px");
    EXPECT_EQ(inner->getTopLength().unit, SizeLength::Px);
    EXPECT_EQ(inner->getTopLength().value, 10);
    EXPECT_EQ(inner->getLeftLength().unit, SizeLength::Auto);
    EXPECT_EQ(inner->getRightLength().unit, SizeLength::Auto);
}

TEST_F(WidgetLengthsTest, FlexShorthandAndSettersStoreOnlyRealChanges)
{
    auto container = makeWidget("container");
    auto item = makeChild(container, "item");
    setGlobal("container", container);
    run("updates = 0 function container:onLayoutUpdate() updates = updates + 1 end");
    const auto updates = [] { return std::stoi(runString("return tostring(updates)")); };

    struct Case
    {
        std::string text;
        float grow;
        float shrink;
        FlexBasisUnit unit;
        float basis;
    };
    const std::vector<Case> cases = {
        { "1", 1, 1, FlexBasisPx, 0 },       { "2 3", 2, 3, FlexBasisPx, 0 },     { "none", 0, 0, FlexBasisAuto, 0 },
        { "AUTO", 1, 1, FlexBasisAuto, 0 },  { "2 3 40%", 2, 3, FlexBasisPercent, 40 }, { "-1 -2", 0, 0, FlexBasisPx, 0 },
        { "1 2 30px", 1, 2, FlexBasisPx, 30 },
    };
    for (const auto& c : cases) {
        item->setFlex(c.text);
        EXPECT_FLOAT_EQ(item->getFlexGrow(), c.grow) << c.text;
        EXPECT_FLOAT_EQ(item->getFlexShrink(), c.shrink) << c.text;
        EXPECT_EQ(item->getFlexBasis().unit, c.unit) << c.text;
        EXPECT_FLOAT_EQ(item->getFlexBasis().value, c.basis) << c.text;
    }
    item->setFlex("   ");
    EXPECT_FLOAT_EQ(item->getFlexGrow(), 1);

    item->setFlexGrow(1);
    const int before = updates();
    item->setFlexGrow(1.0000001f);
    item->setFlexGrow(1);
    EXPECT_EQ(updates(), before);
    item->setFlexGrow(-1);
    EXPECT_FLOAT_EQ(item->getFlexGrow(), 0);
    item->setFlexShrink(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(item->getFlexShrink(), 0);
    EXPECT_EQ(updates(), before + 2);

    const int beforeGap = updates();
    container->setGap(-5, 3);
    EXPECT_EQ(container->getRowGap(), 0);
    EXPECT_EQ(container->getColumnGap(), 3);
    EXPECT_EQ(updates(), beforeGap + 1);
    container->setRowGap(-2);
    EXPECT_EQ(updates(), beforeGap + 1);

    container->setFlexDirection(FlexDirectionColumn);
    container->setDisplayRaw(4);
    const FlexStyle& style = container->getFlexStyle();
    EXPECT_EQ(style.flexDirection, FlexDirectionColumn);
    EXPECT_EQ(style.display, 4);
    EXPECT_EQ(style.columnGap, 3);
    EXPECT_EQ(style.width, container->getWidthLength());
}
