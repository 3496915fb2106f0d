#include "ui/layout/flexlayout.h"

#include "ui/base/csstypes.h"
#include "ui/layout/flexremeasure.h"
#include "ui/base/htmldisplay.h"
#include "ui/htmllayout/htmlnodestyle.h"
#include "ui/html/htmlnode.h"
#include "ui/base/uiflexkeywords.h"
#include "ui/widget/uiwidget.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace {

using htmldisplay::isContentUnit;

// Corners and extents stay far enough inside int that x + width never overflows.
constexpr int64_t MaxCoordinate = int64_t(1) << 30;

// Halves away from zero, clamped to the 32-bit range; NaN reads as 0.
// Inside the range the truncated value and the (exact) fraction give the
// same result as std::round without a library call per rectangle side.
int32_t roundToInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    // Strictly inside the range, so one step away from zero stays inside it.
    int64_t whole = static_cast<int64_t>(value);
    const double fraction = value - static_cast<double>(whole);
    if (fraction >= 0.5)
        ++whole;
    else if (fraction <= -0.5)
        --whole;
    return static_cast<int32_t>(whole);
}

int clampCoordinate(int64_t value)
{
    return static_cast<int>(std::clamp(value, -MaxCoordinate, MaxCoordinate));
}

int clampExtent(int64_t value)
{
    return static_cast<int>(std::clamp<int64_t>(value, 0, MaxCoordinate));
}

double finiteOrZero(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

float factor(float value)
{
    return std::isfinite(value) && value > 0.0f ? value : 0.0f;
}

double clampSize(double size, double minimum, double maximum)
{
    return std::min(std::max(size, minimum), maximum);
}

bool isHorizontal(uint8_t direction)
{
    return direction == FlexDirectionRow || direction == FlexDirectionRowReverse;
}

void markForRecompute(SizeLength& length)
{
    length.pending = true;
    length.resolvedGeneration = 0;
}

// Puts a widget's size length back when the pass that needed it changed ends.
class LengthRestore
{
public:
    LengthRestore(SizeLength& length, bool wholeLength) : m_length(length), m_saved(length), m_wholeLength(wholeLength) {}
    ~LengthRestore()
    {
        if (m_wholeLength)
            m_length = m_saved;
        else
            m_length.unit = m_saved.unit;
    }
    LengthRestore(const LengthRestore&) = delete;
    LengthRestore& operator=(const LengthRestore&) = delete;

private:
    SizeLength& m_length;
    SizeLength m_saved;
    bool m_wholeLength;
};

// The length a row measures of an item's content height. An item that is a
// flex container keeps the height its line gave it, except while it is
// measured so: then that height is only what an earlier run stretched it to.
thread_local const SizeLength* t_measuredLength = nullptr;

// Runs the pass with the size measured from the content; only the unit
// of the length comes back afterwards.
void measureAtFitContent(UIWidget& widget, SizeLength& length)
{
    LengthRestore restore(length, false);
    length.unit = SizeLength::FitContent;
    markForRecompute(length);
    widget.updateHtmlLayout();
}

void measureContentHeight(UIWidget& widget, SizeLength& height)
{
    const SizeLength* const outer = std::exchange(t_measuredLength, &height);
    struct Reset
    {
        const SizeLength* outer;
        ~Reset() { t_measuredLength = outer; }
    } reset{ outer };
    measureAtFitContent(widget, height);
}

bool isBeingMeasured(const SizeLength& length) { return t_measuredLength == &length; }

void layoutChildren(const UIWidgetList& children)
{
    // Indexes survive the passes editing the list.
    for (size_t i = 0; i < children.size(); ++i) {
        const UIWidgetPtr child = children[i];
        if (child)
            child->updateHtmlLayout();
    }
}

}

FlexLayout::FlexLayout(UIWidget& container, std::vector<FlexItem>& items, std::vector<FlexLine>& lines)
    : m_container(container), m_items(items), m_lines(lines)
{
}

void FlexLayout::run()
{
    readContainer();
    resolveAutoWidth();
    collectItems();
    if (m_items.empty()) {
        layoutAbsoluteChildren();
        return;
    }
    // Items are collected in document order, so equal orders (the usual
    // case) are sorted already and the sort's buffer is not needed.
    const auto before = [](const FlexItem& a, const FlexItem& b) {
        return a.order < b.order || (a.order == b.order && a.documentIndex < b.documentIndex);
    };
    if (!std::is_sorted(m_items.begin(), m_items.end(), before))
        std::stable_sort(m_items.begin(), m_items.end(), before);
    breakLines();
    computeLineCrossSizes();
    resolveContainerCross();

    double longestLine = 0.0;
    for (auto& line : m_lines) {
        layoutMainAxis(line);
        longestLine = std::max(longestLine, line.mainSize);
    }
    if (m_mainAuto)
        m_innerMain = longestLine;

    if (m_horizontal)
        remeasureRowItems();
    layoutCrossAxis();
    applyRects();
    resizeContainer();
    relayoutChangedItems();
    layoutAbsoluteChildren();
}

void FlexLayout::readContainer()
{
    UIWidget& c = m_container;
    m_style = c.getFlexStyle();
    m_horizontal = isHorizontal(m_style.flexDirection);
    m_reversed = m_style.flexDirection == FlexDirectionRowReverse || m_style.flexDirection == FlexDirectionColumnReverse;
    m_wrap = m_style.flexWrap != FlexNoWrap;
    m_mainGap = std::max(m_horizontal ? m_style.columnGap : m_style.rowGap, 0);
    m_crossGap = std::max(m_horizontal ? m_style.rowGap : m_style.columnGap, 0);

    const Rect& rect = c.m_rect;
    const EdgeSizes& padding = c.m_padding;
    m_mainSize = m_horizontal ? rect.width() : rect.height();
    m_crossSize = m_horizontal ? rect.height() : rect.width();
    const int64_t horizontalPadding = int64_t(padding.left) + padding.right;
    const int64_t verticalPadding = int64_t(padding.top) + padding.bottom;
    m_mainPadding = static_cast<int>(std::clamp<int64_t>(m_horizontal ? horizontalPadding : verticalPadding, INT32_MIN, INT32_MAX));
    m_crossPadding = static_cast<int>(std::clamp<int64_t>(m_horizontal ? verticalPadding : horizontalPadding, INT32_MIN, INT32_MAX));
    m_minMain = m_horizontal ? c.m_minSize.width : c.m_minSize.height;
    m_maxMain = m_horizontal ? c.m_maxSize.width : c.m_maxSize.height;
    m_minCross = m_horizontal ? c.m_minSize.height : c.m_minSize.width;
    m_maxCross = m_horizontal ? c.m_maxSize.height : c.m_maxSize.width;

    m_innerMain = std::max(0.0, double(m_mainSize) - m_mainPadding);
    m_innerCross = std::max(0.0, double(m_crossSize) - m_crossPadding);
    m_innerMinMain = m_minMain <= 0 ? 0.0 : std::max(0.0, double(m_minMain) - m_mainPadding);
    m_innerMaxMain = m_maxMain <= 0 ? FlexItem::Unbounded : std::max(0.0, double(m_maxMain) - m_mainPadding);
    m_innerMinCross = m_minCross <= 0 ? 0.0 : std::max(0.0, double(m_minCross) - m_crossPadding);
    m_innerMaxCross = m_maxCross <= 0 ? FlexItem::Unbounded : std::max(0.0, double(m_maxCross) - m_crossPadding);

    const UIWidgetPtr& parent = c.m_parent;
    m_isFlexItem = c.m_positionType != PositionAbsolute && parent && htmldisplay::isFlexContainer(parent->m_display);
    m_sharesOrientation = m_isFlexItem && isHorizontal(parent->m_flexDirection) == m_horizontal;

    if (m_horizontal)
        m_mainAuto = m_style.width.unit == SizeLength::FitContent ||
                     (m_style.width.unit == SizeLength::Auto && m_style.display == DisplayInlineFlex);
    else
        m_mainAuto = isContentUnit(m_style.height.unit);
    if (m_mainSize > 0 && m_sharesOrientation)
        m_mainAuto = false;
}

void FlexLayout::resolveAutoWidth()
{
    if (!m_horizontal)
        return;
    UIWidget& c = m_container;
    const auto available = [&] {
        return double(availableWidthFromAncestors()) - std::max(c.m_margin.left, 0) - std::max(c.m_margin.right, 0) -
               m_mainPadding;
    };
    if (m_style.display == DisplayFlex && !m_isFlexItem && htmlnodestyle::isCssAuto(c.m_htmlNode.get(), "width")) {
        if (const double value = available(); value > 0)
            m_innerMain = value;
        m_mainAuto = false;
    } else if (m_wrap && double(m_mainSize) - m_mainPadding < 1) {
        if (const double value = available(); value > 0)
            m_innerMain = value;
    }
}

int FlexLayout::availableWidthFromAncestors()
{
    if (m_availableWidth < 0)
        m_availableWidth = availableWidthAbove(m_container);
    return m_availableWidth;
}

int FlexLayout::availableWidthAbove(const UIWidget& container)
{
    int best = 0;
    for (const UIWidget* ancestor = container.m_parent.get(); ancestor; ancestor = ancestor->m_parent.get()) {
        const int64_t width = int64_t(ancestor->m_rect.width()) - ancestor->m_padding.left - ancestor->m_padding.right;
        if (width <= 0)
            continue;
        if (best == 0 || width < best)
            best = static_cast<int>(std::min<int64_t>(width, INT32_MAX));
        if (ancestor->m_width.unit == SizeLength::Px || ancestor->m_width.unit == SizeLength::Percent)
            break;
    }
    return best;
}

void FlexLayout::collectItems()
{
    // The children's own passes may edit the child list; indexes survive that.
    const auto& children = m_container.m_children;
    m_items.reserve(children.size());
    uint64_t documentIndex = 0;
    for (size_t i = 0; i < children.size(); ++i) {
        const UIWidgetPtr child = children[i];
        if (!child || child->isDestroyed() || child->m_display == DisplayNone || child->m_positionType == PositionAbsolute)
            continue;
        FlexItem& item = m_items.emplace_back();
        item.widget = child;
        item.documentIndex = documentIndex++;
    }
    for (auto& item : m_items)
        fillItem(item);
}

void FlexLayout::fillItem(FlexItem& item)
{
    UIWidget& child = *item.widget;
    child.updateHtmlLayout();
    const FlexStyle style = child.getFlexStyle();
    item.order = style.flexOrder;
    item.grow = factor(style.flexGrow);
    item.shrink = factor(style.flexShrink);
    item.basisKind = style.flexBasis.unit;
    item.basisValue = static_cast<float>(finiteOrZero(style.flexBasis.value));
    item.alignSelf = style.alignSelf;

    if (!m_horizontal)
        stretchColumnItemWidth(item, style);

    const EdgeSizes& border = child.m_borderWidth;
    const double mainBorders = m_horizontal ? double(border.left) + border.right : double(border.top) + border.bottom;
    const double crossBorders = m_horizontal ? double(border.top) + border.bottom : double(border.left) + border.right;
    const auto mainRect = [&] { return double(m_horizontal ? child.m_rect.width() : child.m_rect.height()) + mainBorders; };
    const auto crossRect = [&] { return double(m_horizontal ? child.m_rect.height() : child.m_rect.width()) + crossBorders; };

    const SizeLength& mainLength = m_horizontal ? style.width : style.height;
    const SizeLength& crossLength = m_horizontal ? style.height : style.width;
    const bool basisFromContent = item.basisKind == FlexBasisAuto || item.basisKind == FlexBasisContent;
    if (basisFromContent && isContentUnit(mainLength.unit)) {
        measureAtFitContent(child, m_horizontal ? child.m_width : child.m_height);
        item.contentMainSize = mainRect();
    } else {
        double value = -1.0;
        if (mainLength.unit == SizeLength::Px)
            value = mainLength.value;
        else if (mainLength.unit == SizeLength::Percent)
            value = m_innerMain == 0 ? 0.0 : mainLength.value * m_innerMain / 100.0;
        item.contentMainSize = value < 0 ? mainRect() : value;
    }

    if (item.basisKind == FlexBasisPx)
        item.baseSize = item.basisValue;
    else if (item.basisKind == FlexBasisPercent)
        item.baseSize = m_innerMain == 0 ? 0.0 : item.basisValue * m_innerMain / 100.0;
    else
        item.baseSize = item.contentMainSize;

    double cross = -1.0;
    if (crossLength.unit == SizeLength::Px)
        cross = crossLength.value;
    else if (crossLength.unit == SizeLength::Percent)
        cross = m_innerCross < 1 ? 0.0 : crossLength.value * m_innerCross / 100.0;
    // A content height comes from the content: the rectangle may still hold
    // the height an earlier run stretched the item to, and taking that would
    // let the line grow on every run.
    if (cross < 0 && m_horizontal && isContentUnit(crossLength.unit))
        measureContentHeight(child, child.m_height);
    item.crossSize = cross < 0 ? crossRect() : cross;

    const Size& minSize = child.m_minSize;
    const Size& maxSize = child.m_maxSize;
    const auto minimum = [](int value) { return value > 0 ? double(value) : 0.0; };
    const auto maximum = [](int value) { return value > 0 ? double(value) : FlexItem::Unbounded; };
    item.minMainSize = minimum(m_horizontal ? minSize.width : minSize.height);
    item.maxMainSize = maximum(m_horizontal ? maxSize.width : maxSize.height);
    item.minCrossSize = minimum(m_horizontal ? minSize.height : minSize.width);
    item.maxCrossSize = maximum(m_horizontal ? maxSize.height : maxSize.width);
    item.targetMainSize = clampSize(item.baseSize, item.minMainSize, item.maxMainSize);
    item.targetCrossSize = clampSize(item.crossSize, item.minCrossSize, item.maxCrossSize);

    const EdgeSizes& margin = child.m_margin;
    const EdgeFlags& marginAuto = child.m_marginAuto;
    // Main start is the left or top side, the other one when reversed.
    const auto setMargins = [&](int32_t first, int32_t second, bool firstAuto, bool secondAuto, int32_t crossStart,
                                int32_t crossEnd) {
        item.mainStartMargin = m_reversed ? second : first;
        item.mainEndMargin = m_reversed ? first : second;
        item.mainStartAuto = m_reversed ? secondAuto : firstAuto;
        item.mainEndAuto = m_reversed ? firstAuto : secondAuto;
        item.crossStartMargin = crossStart;
        item.crossEndMargin = crossEnd;
    };
    if (m_horizontal)
        setMargins(margin.left, margin.right, marginAuto.left, marginAuto.right, margin.top, margin.bottom);
    else
        setMargins(margin.top, margin.bottom, marginAuto.top, marginAuto.bottom, margin.left, margin.right);

    // A content-sized cross axis is auto whatever the node's CSS says.
    item.crossAuto = isContentUnit(crossLength.unit);
    if (!item.crossAuto && child.m_htmlNode)
        item.crossAuto = htmlnodestyle::isCssAuto(child.m_htmlNode.get(), m_horizontal ? "height" : "width");
}

void FlexLayout::stretchColumnItemWidth(FlexItem& item, const FlexStyle& style)
{
    UIWidget& child = *item.widget;
    if (!isContentUnit(style.width.unit))
        return;
    if (m_wrap) {
        measureAtFitContent(child, child.m_width);
        return;
    }
    const bool stretches = style.alignSelf == AlignSelfStretch ||
                           (style.alignSelf == AlignSelfAuto && m_style.alignItems == AlignItemsStretch);
    if (m_innerCross <= 0 || !stretches)
        return;
    const EdgeSizes& margin = child.m_margin;
    const EdgeSizes& border = child.m_borderWidth;
    double width = m_innerCross - margin.left - margin.right;
    width = width > 0 ? width - border.left - border.right : m_innerCross - border.left - border.right;
    const int stretched = clampExtent(roundToInt(std::max(width, 0.0)));
    child.resize(stretched, child.m_rect.height());
    LengthRestore restore(child.m_width, true);
    child.m_width.unit = SizeLength::Px;
    child.m_width.value = stretched;
    child.m_width.pending = false;
    if (isContentUnit(child.m_height.unit))
        markForRecompute(child.m_height);
    queueFlexRemeasure(item.widget);
    flushFlexRemeasure();
    child.updateHtmlLayout();
}

void FlexLayout::breakLines()
{
    m_lines.clear();
    if (!m_wrap || m_innerMain == 0) {
        m_lines.push_back({ 0, m_items.size() });
        return;
    }
    double running = 0.0;
    m_lines.push_back({ 0, 0 });
    for (size_t i = 0; i < m_items.size(); ++i) {
        const double outer = m_items[i].outerMainSize();
        FlexLine& line = m_lines.back();
        if (line.end > line.begin && running + m_mainGap + outer - 0.5 > m_innerMain) {
            m_lines.push_back({ i, i + 1 });
            running = outer;
            continue;
        }
        running = line.end > line.begin ? running + m_mainGap + outer : outer;
        line.end = i + 1;
    }
}

void FlexLayout::computeLineCrossSizes()
{
    for (auto& line : m_lines) {
        line.crossSize = 0.0;
        for (size_t i = line.begin; i < line.end; ++i)
            line.crossSize = std::max(line.crossSize, m_items[i].outerCrossSize());
    }
}

void FlexLayout::resolveContainerCross()
{
    if (m_horizontal)
        m_crossAuto = isContentUnit(m_style.height.unit);
    else
        m_crossAuto = m_style.width.unit == SizeLength::FitContent ||
                      (m_style.width.unit == SizeLength::Auto && m_style.display == DisplayInlineFlex);
    if (m_isFlexItem && m_crossSize > 0 && !isBeingMeasured(m_horizontal ? m_container.m_height : m_container.m_width))
        m_crossAuto = false;

    if (!m_crossAuto) {
        if (m_lines.size() == 1)
            m_lines[0].crossSize = m_innerCross < 1 ? 0.0 : m_innerCross;
        return;
    }
    double total = 0.0;
    for (const auto& line : m_lines)
        total += line.crossSize;
    total += m_crossGap * double(m_lines.size() - 1);
    if (m_minCross > 0)
        total = std::max(total, m_innerMinCross);
    if (m_maxCross > 0)
        total = std::min(total, m_innerMaxCross);
    m_innerCross = std::max(total, 0.0);
}

void FlexLayout::layoutMainAxis(FlexLine& line)
{
    const size_t count = line.end - line.begin;
    const double gaps = m_mainGap * double(count - 1);
    const auto outerSum = [&] {
        double sum = 0.0;
        for (size_t i = line.begin; i < line.end; ++i)
            sum += m_items[i].outerMainSize();
        return sum + gaps;
    };

    double available = m_innerMain;
    double freeSpace = 0.0;
    if (m_mainAuto) {
        for (size_t i = line.begin; i < line.end; ++i) {
            FlexItem& item = m_items[i];
            if (item.contentMainSize > item.targetMainSize)
                item.targetMainSize = clampSize(item.contentMainSize, item.minMainSize, item.maxMainSize);
        }
        const double sum = outerSum();
        available = std::min(std::max(sum, m_innerMinMain), m_innerMaxMain);
        freeSpace = available - sum;
    } else {
        freeSpace = m_innerMain - outerSum();
    }

    int autoMargins = 0;
    for (size_t i = line.begin; i < line.end; ++i)
        autoMargins += m_items[i].mainStartAuto + m_items[i].mainEndAuto;
    if (autoMargins > 0 && freeSpace > 0) {
        const double share = freeSpace / autoMargins;
        for (size_t i = line.begin; i < line.end; ++i) {
            FlexItem& item = m_items[i];
            if (item.mainStartAuto)
                item.mainStartMargin += share;
            if (item.mainEndAuto)
                item.mainEndMargin += share;
        }
    } else if (freeSpace > 0) {
        distributeSpace(line, freeSpace, true);
    } else if (freeSpace < -0.1) {
        distributeSpace(line, -freeSpace, false);
    }

    line.mainSize = outerSum();
    const double remaining = available - line.mainSize;
    const double positive = std::max(remaining, 0.0);
    double spacing = m_mainGap;
    double leading = 0.0;
    switch (m_style.justifyContent) {
        case JustifyEnd:
            leading = remaining;
            break;
        case JustifyCenter:
            leading = remaining * 0.5;
            break;
        case JustifySpaceBetween:
            if (count >= 2)
                spacing = positive / double(count - 1) + m_mainGap;
            break;
        case JustifySpaceAround:
            spacing = positive / double(count) + m_mainGap;
            leading = spacing * 0.5;
            break;
        case JustifySpaceEvenly:
            spacing = positive / double(count + 1) + m_mainGap;
            leading = spacing;
            break;
        default:
            break;
    }

    if (!m_reversed) {
        double position = leading;
        for (size_t i = line.begin; i < line.end; ++i) {
            FlexItem& item = m_items[i];
            if (i > line.begin) {
                const FlexItem& previous = m_items[i - 1];
                position = previous.mainPosition + previous.targetMainSize + previous.mainEndMargin + spacing;
            }
            item.mainPosition = position + item.mainStartMargin;
        }
    } else {
        double position = available - leading;
        for (size_t i = line.begin; i < line.end; ++i) {
            FlexItem& item = m_items[i];
            if (i > line.begin) {
                const FlexItem& previous = m_items[i - 1];
                position = previous.mainPosition - previous.mainEndMargin - spacing;
            }
            item.mainPosition = position - item.mainStartMargin - item.targetMainSize;
        }
    }
}

void FlexLayout::distributeSpace(FlexLine& line, double space, bool growing)
{
    for (size_t i = line.begin; i < line.end; ++i)
        m_items[i].frozen = false;
    const auto weight = [growing](const FlexItem& item) {
        return growing ? double(item.grow) : double(item.shrink) * item.baseSize;
    };
    // Each walk hands out what the last one left; an item that reaches its
    // limit freezes there and its remainder goes round again.
    double left = space;
    while (left > 0.1) {
        double total = 0.0;
        for (size_t i = line.begin; i < line.end; ++i)
            total += m_items[i].frozen ? 0.0 : weight(m_items[i]);
        if (!(total > 0))
            break;
        const double walkSpace = left;
        bool froze = false;
        for (size_t i = line.begin; i < line.end; ++i) {
            FlexItem& item = m_items[i];
            if (item.frozen)
                continue;
            double change = weight(item) * walkSpace / total;
            double size = growing ? item.targetMainSize + change : item.targetMainSize - change;
            if (growing && size > item.maxMainSize) {
                item.frozen = froze = true;
                change = item.maxMainSize - item.targetMainSize;
                size = item.maxMainSize;
            } else if (!growing && size < item.minMainSize) {
                item.frozen = froze = true;
                change = item.targetMainSize - item.minMainSize;
                size = item.minMainSize;
            }
            item.targetMainSize = size;
            left -= change;
            if (left <= 0.1)
                break;
        }
        if (!froze)
            break;
    }
}

void FlexLayout::remeasureRowItems()
{
    for (auto& item : m_items) {
        item.resized = false;
        if (!item.crossAuto)
            continue;
        UIWidget& child = *item.widget;
        const int width = clampExtent(int64_t(roundToInt(item.targetMainSize)) - child.m_borderWidth.left - child.m_borderWidth.right);
        if (width != child.m_rect.width()) {
            child.resize(width, child.m_rect.height());
            item.resized = true;
            queueFlexRemeasure(item.widget);
        }
    }
    flushFlexRemeasure();

    bool changed = false;
    for (auto& item : m_items) {
        UIWidget& child = *item.widget;
        if (!item.crossAuto || child.isDestroyed() || (!item.resized && child.m_rect.height() > 0))
            continue;
        if (htmldisplay::isFlexContainer(child.m_display)) {
            const bool pending = child.m_width.pending;
            child.m_width.pending = false;
            child.layoutFlex();
            child.m_width.pending = pending;
        } else {
            child.updateTextLayout();
            layoutChildren(child.m_children);
        }
        item.crossSize = double(child.m_rect.height()) + child.m_borderWidth.top + child.m_borderWidth.bottom;
        item.targetCrossSize = clampSize(item.crossSize, item.minCrossSize, item.maxCrossSize);
        changed = true;
    }
    if (!changed)
        return;
    computeLineCrossSizes();
    // An auto cross size follows the lines it holds.
    if (m_crossAuto)
        resolveContainerCross();
}

void FlexLayout::layoutCrossAxis()
{
    if (!m_crossAuto && m_lines.size() == 1)
        m_lines[0].crossSize = m_innerCross > 0 ? m_innerCross : 0.0;

    const double lineCount = double(m_lines.size());
    double total = 0.0;
    for (const auto& line : m_lines)
        total += line.crossSize;
    total += m_crossGap * (lineCount - 1);
    m_linesTotal = total;
    const double freeSpace = m_innerCross - total;
    const double share = std::max(freeSpace, 0.0);
    double gap = m_crossGap;
    double offset = 0.0;
    switch (m_style.alignContent) {
        case AlignContentStretch:
            if (freeSpace > 0) {
                for (auto& line : m_lines)
                    line.crossSize += freeSpace / lineCount;
            }
            break;
        case AlignContentEnd:
            offset = freeSpace;
            break;
        case AlignContentCenter:
            offset = freeSpace * 0.5;
            break;
        case AlignContentSpaceBetween:
            if (m_lines.size() >= 2)
                gap += share / (lineCount - 1);
            break;
        case AlignContentSpaceAround:
            gap = share / lineCount + m_crossGap;
            offset = gap * 0.5;
            break;
        case AlignContentSpaceEvenly:
            gap = share / (lineCount + 1) + m_crossGap;
            offset = gap;
            break;
        default:
            break;
    }

    double running = offset;
    const bool reverseLines = m_style.flexWrap == FlexWrapReverse;
    for (size_t n = 0; n < m_lines.size(); ++n) {
        FlexLine& line = m_lines[reverseLines ? m_lines.size() - 1 - n : n];
        line.crossOffset = running;
        running += line.crossSize;
        if (n + 1 < m_lines.size())
            running += gap;
    }

    for (const auto& line : m_lines) {
        for (size_t i = line.begin; i < line.end; ++i) {
            FlexItem& item = m_items[i];
            const double available = std::max(line.crossSize - item.crossStartMargin - item.crossEndMargin, 0.0);
            uint8_t align = item.alignSelf;
            if (align == AlignSelfAuto)
                align = m_style.alignItems == AlignItemsStart    ? AlignSelfStart
                        : m_style.alignItems == AlignItemsEnd    ? AlignSelfEnd
                        : m_style.alignItems == AlignItemsCenter ? AlignSelfCenter
                        : m_style.alignItems == AlignItemsBaseline ? AlignSelfBaseline
                                                                 : AlignSelfStretch;
            if (align == AlignSelfStretch && item.crossAuto) {
                item.targetCrossSize = clampSize(available, item.minCrossSize, item.maxCrossSize);
                item.crossPosition = line.crossOffset + item.crossStartMargin;
                continue;
            }
            item.targetCrossSize = std::min(available, clampSize(item.targetCrossSize, item.minCrossSize, item.maxCrossSize));
            if (align == AlignSelfEnd)
                item.crossPosition = line.crossOffset + line.crossSize - item.crossEndMargin - item.targetCrossSize;
            else if (align == AlignSelfCenter)
                item.crossPosition = item.crossStartMargin +
                                     (line.crossSize - item.targetCrossSize - item.crossStartMargin - item.crossEndMargin) * 0.5 +
                                     line.crossOffset;
            else
                item.crossPosition = line.crossOffset + item.crossStartMargin;
        }
    }
}

void FlexLayout::applyRects()
{
    const Rect& rect = m_container.m_rect;
    const EdgeSizes& padding = m_container.m_padding;
    for (auto& item : m_items) {
        UIWidget& child = *item.widget;
        item.rectChanged = false;
        if (child.isDestroyed())
            continue;
        const EdgeSizes& border = child.m_borderWidth;
        const int64_t main = roundToInt(item.targetMainSize);
        const int64_t cross = roundToInt(item.targetCrossSize);
        const int64_t width = m_horizontal ? main - border.left - border.right : cross - border.left - border.right;
        const int64_t height = m_horizontal ? cross - border.top - border.bottom : main - border.top - border.bottom;
        const double horizontalPosition = m_horizontal ? item.mainPosition : item.crossPosition;
        const double verticalPosition = m_horizontal ? item.crossPosition : item.mainPosition;
        const int x = clampCoordinate(int64_t(rect.x1) + padding.left + roundToInt(horizontalPosition));
        const int y = clampCoordinate(int64_t(rect.y1) + padding.top + roundToInt(verticalPosition));
        item.rectChanged = child.setRect(Rect(x, y, clampExtent(width), clampExtent(height)));
    }
}

void FlexLayout::resizeContainer()
{
    UIWidget& c = m_container;
    const auto bounded = [](double size, int minimum, int maximum) {
        int64_t value = std::max<int64_t>(roundToInt(size), 0);
        if (minimum >= 0)
            value = std::max<int64_t>(value, minimum);
        if (maximum > 0)
            value = std::min<int64_t>(value, maximum);
        return clampExtent(value);
    };
    bool resized = false;
    if (m_mainAuto) {
        const int size = bounded(m_mainPadding + m_innerMain, m_minMain, m_maxMain);
        if (size != (m_horizontal ? c.m_rect.width() : c.m_rect.height())) {
            m_horizontal ? c.resize(size, c.m_rect.height()) : c.resize(c.m_rect.width(), size);
            resized = true;
        }
    }
    if (m_crossAuto) {
        const int size = bounded(m_crossPadding + m_linesTotal, m_minCross, m_maxCross);
        if (size != (m_horizontal ? c.m_rect.height() : c.m_rect.width())) {
            m_horizontal ? c.resize(c.m_rect.width(), size) : c.resize(size, c.m_rect.height());
            resized = true;
        }
    }
    if (!resized || c.m_positionType == PositionAbsolute || !c.m_parent)
        return;
    // The parent measuring this container takes the new size itself.
    if (isBeingMeasured(c.m_height))
        return;
    UIWidget& parent = *c.m_parent;
    if (isContentUnit(parent.m_width.unit))
        markForRecompute(parent.m_width);
    if (isContentUnit(parent.m_height.unit))
        markForRecompute(parent.m_height);
    parent.scheduleHtmlTask(FlagHtmlUpdatePending);
}

void FlexLayout::relayoutChangedItems()
{
    for (const auto& item : m_items) {
        if (item.rectChanged && !item.widget->m_children.empty())
            queueFlexRemeasure(item.widget);
    }
    flushFlexRemeasure();
    for (const auto& item : m_items) {
        UIWidget& child = *item.widget;
        if (!item.rectChanged || child.m_children.empty() || child.isDestroyed())
            continue;
        if (!htmldisplay::isFlexContainer(child.m_display)) {
            layoutChildren(child.m_children);
            continue;
        }
        LengthRestore width(child.m_width, true);
        LengthRestore height(child.m_height, true);
        child.m_width = { SizeLength::Px, child.m_rect.width(), child.m_width.resolved, child.m_width.resolvedGeneration, false };
        child.m_height = { SizeLength::Px, child.m_rect.height(), child.m_height.resolved, child.m_height.resolvedGeneration, false };
        child.layoutFlex();
    }
}

void FlexLayout::layoutAbsoluteChildren()
{
    const auto& children = m_container.m_children;
    for (size_t i = 0; i < children.size(); ++i) {
        const UIWidgetPtr& listed = children[i];
        if (!listed || listed->isDestroyed() || listed->m_positionType != PositionAbsolute)
            continue;
        const UIWidgetPtr child = listed;
        child->updateHtmlLayout();
    }
}
