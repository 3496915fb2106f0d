#include "app/stdext/string.h"
#include "ui/html/htmlnode.h"
#include "ui/base/uiflexkeywords.h"
#include "ui/base/uilengths.h"
#include "ui/manager/uimanager.h"
#include "ui/base/csstypes.h"
#include "ui/widget/uiwidget.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace {

constexpr float FlexEpsilon = 0.000001f;

// A token that is all number: the value, else nothing.
bool parseWholeFloat(const std::string& token, float& out)
{
    char* end = nullptr;
    const float value = std::strtof(token.c_str(), &end);
    if (end == token.c_str() || *end != '\0')
        return false;
    out = value;
    return true;
}

float positiveOrZero(float value)
{
    return value > 0.0f ? value : 0.0f;
}

}

void UIWidget::setSizeFromText(bool isWidth, std::string text)
{
    stdext::trim(text);
    stdext::tolower(text);
    const SizeLength::Unit unit = parseSizeUnit(text);
    applySizeLength(isWidth, unit, parseLengthNumber(text, unit));
    if (m_htmlNode)
        m_htmlNode->stateStyles["styles"].insert_or_assign(isWidth ? "width" : "height", HtmlStyleEntry{ text, {}, false, false });
}

void UIWidget::applySizeLength(bool isWidth, uint8_t unit, int32_t value)
{
    SizeLength& length = isWidth ? m_width : m_height;
    const bool absolute = m_positionType == PositionAbsolute;
    bool schedule = false;
    length.resolvedGeneration = 0;

    if (unit == SizeLength::Px || unit == SizeLength::Em) {
        int total = value;
        if (m_htmlNode)
            total += isWidth ? m_padding.left + m_padding.right : m_padding.top + m_padding.bottom;
        length.unit = unit;
        length.value = total;
        length.resolved = value;
        length.pending = false;
        schedule = m_display == DisplayFlex || m_display == DisplayInlineFlex;
        if (isWidth)
            resize(total, m_rect.height());
        else
            resize(m_rect.width(), total);
    } else if (unit == SizeLength::Percent) {
        length = { SizeLength::Percent, value, -1, 0, m_display != DisplayInline };
        schedule = length.pending;
    } else if (unit == SizeLength::Auto && !absolute && isWidth &&
               (m_display == DisplayBlock || m_display == DisplayFlex || m_display == DisplayGrid ||
                m_display == DisplayListItem)) {
        length = { SizeLength::Auto, value, -1, 0, m_parent != nullptr };
        schedule = length.pending;
    } else {
        // Fit-content, and auto wherever the content decides the size.
        length = { SizeLength::FitContent, value, -1, 0, true };
        schedule = true;
    }

    if (!m_htmlNode)
        return;
    if (schedule)
        scheduleHtmlTask(FlagHtmlUpdatePending);
    refreshHtmlSize(true);
}

void UIWidget::refreshHtmlSize(bool relayoutSiblings)
{
    if (!m_htmlNode || !m_parent)
        return;
    UIWidget* fitWidth = nullptr;
    UIWidget* fitHeight = nullptr;
    for (UIWidget* ancestor = m_parent.get(); ancestor && ancestor->m_htmlNode; ancestor = ancestor->m_parent.get()) {
        if (ancestor->m_width.unit == SizeLength::FitContent)
            fitWidth = ancestor;
        if (ancestor->m_height.unit == SizeLength::FitContent)
            fitHeight = ancestor;
    }
    if (fitWidth)
        fitWidth->applySizeLength(true, fitWidth->m_width.unit, fitWidth->m_width.value);
    if (fitHeight)
        fitHeight->applySizeLength(false, fitHeight->m_height.unit, fitHeight->m_height.value);
    if (relayoutSiblings && m_parent && m_parent != g_ui.getRootWidget()) {
        for (const auto& sibling : UIWidgetList(m_parent->m_children))
            sibling->scheduleHtmlTask(FlagHtmlRelayoutPending);
    }
}

void UIWidget::invalidateFitContentHeights()
{
    for (UIWidget* ancestor = m_parent.get(); ancestor && ancestor->m_htmlNode && ancestor->m_height.unit == SizeLength::FitContent;
         ancestor = ancestor->m_parent.get()) {
        ancestor->m_height.pending = true;
        ancestor->m_height.resolvedGeneration = 0;
        ancestor->scheduleHtmlTask(FlagHtmlUpdatePending);
    }
}

void UIWidget::setLineHeight(std::string text)
{
    stdext::trim(text);
    stdext::tolower(text);
    const SizeLength::Unit unit = parseSizeUnit(text);
    const int number = parseLengthNumber(text, unit);
    m_lineHeight = { unit, number, number, 0, true };
}

void UIWidget::setInset(std::string_view name, std::string text)
{
    SizeLength* inset = name == "top" ? &m_top : name == "right" ? &m_right : name == "bottom" ? &m_bottom : name == "left" ? &m_left : nullptr;
    if (!inset)
        return;
    stdext::trim(text);
    stdext::tolower(text);
    const SizeLength::Unit unit = parseSizeUnit(text);
    inset->unit = unit;
    inset->value = parseLengthNumber(text, unit);
}

void UIWidget::setFlex(std::string_view text)
{
    std::vector<std::string> tokens;
    for (auto token : stdext::split(text, " \t\r\n")) {
        stdext::trim(token);
        if (!token.empty())
            tokens.push_back(std::move(token));
    }
    if (tokens.empty())
        return;

    float grow = 0.0f, shrink = 1.0f;
    FlexBasis basis{ FlexBasisPx, 0.0f };
    std::string single = tokens[0];
    stdext::tolower(single);
    if (tokens.size() == 1 && single == "auto") {
        grow = 1.0f;
        basis = { FlexBasisAuto, 0.0f };
    } else if (tokens.size() == 1 && single == "none") {
        shrink = 0.0f;
        basis = { FlexBasisAuto, 0.0f };
    } else {
        // A token that is no number still gives its leading digits.
        const auto leading = [](const std::string& token) { return std::strtof(token.c_str(), nullptr); };
        float value = 0.0f;
        if (parseWholeFloat(tokens[0], value)) {
            grow = value;
            if (tokens.size() >= 2) {
                if (parseWholeFloat(tokens[1], value)) {
                    shrink = value;
                    if (tokens.size() >= 3) {
                        const auto [unit, number] = parseFlexBasis(tokens[2]);
                        basis = { unit, number };
                    }
                } else {
                    shrink = leading(tokens[1]);
                    const auto [unit, number] = parseFlexBasis(tokens[1]);
                    basis = { unit, number };
                }
            }
        } else {
            grow = leading(tokens[0]);
            shrink = leading(tokens[0]);
            const auto [unit, number] = parseFlexBasis(tokens[0]);
            basis = { unit, number };
        }
    }
    setFlexGrow(positiveOrZero(grow));
    setFlexShrink(positiveOrZero(shrink));
    setFlexBasis(basis.unit, basis.value);
}

void UIWidget::setFlexDirection(uint8_t direction)
{
    if (direction == m_flexDirection)
        return;
    m_flexDirection = direction;
    updateLayout();
}

void UIWidget::setFlexWrap(uint8_t wrap)
{
    if (wrap == m_flexWrap)
        return;
    m_flexWrap = wrap;
    updateLayout();
}

void UIWidget::setJustifyContent(uint8_t justify)
{
    if (justify == m_justifyContent)
        return;
    m_justifyContent = justify;
    updateLayout();
}

void UIWidget::setAlignItems(uint8_t align)
{
    if (align == m_alignItems)
        return;
    m_alignItems = align;
    updateLayout();
}

void UIWidget::setAlignContent(uint8_t align)
{
    if (align == m_alignContent)
        return;
    m_alignContent = align;
    updateLayout();
}

void UIWidget::setRowGap(int gap)
{
    gap = std::max(gap, 0);
    if (gap == m_rowGap)
        return;
    m_rowGap = gap;
    updateLayout();
}

void UIWidget::setColumnGap(int gap)
{
    gap = std::max(gap, 0);
    if (gap == m_columnGap)
        return;
    m_columnGap = gap;
    updateLayout();
}

void UIWidget::setGap(int rowGap, int columnGap)
{
    rowGap = std::max(rowGap, 0);
    columnGap = std::max(columnGap, 0);
    if (rowGap == m_rowGap && columnGap == m_columnGap)
        return;
    m_rowGap = rowGap;
    m_columnGap = columnGap;
    updateLayout();
}

void UIWidget::setFlexOrder(int order)
{
    if (order == m_flexOrder)
        return;
    m_flexOrder = order;
    updateParentLayout();
}

void UIWidget::setFlexGrow(float grow)
{
    // Not above zero, NaN included, reads as zero.
    grow = positiveOrZero(grow);
    if (std::fabs(grow - m_flexGrow) < FlexEpsilon)
        return;
    m_flexGrow = grow;
    updateParentLayout();
}

void UIWidget::setFlexShrink(float shrink)
{
    shrink = positiveOrZero(shrink);
    if (std::fabs(shrink - m_flexShrink) < FlexEpsilon)
        return;
    m_flexShrink = shrink;
    updateParentLayout();
}

void UIWidget::setFlexBasis(uint8_t unit, float value)
{
    if (unit == m_flexBasis.unit && std::fabs(value - m_flexBasis.value) < FlexEpsilon)
        return;
    m_flexBasis = { unit, value };
    updateParentLayout();
}

void UIWidget::setAlignSelf(uint8_t align)
{
    if (align == m_alignSelf)
        return;
    m_alignSelf = align;
    updateParentLayout();
}

const FlexStyle& UIWidget::getFlexStyle()
{
    m_flexStyle.display = m_display;
    m_flexStyle.positionType = m_positionType;
    m_flexStyle.flexDirection = m_flexDirection;
    m_flexStyle.flexWrap = m_flexWrap;
    m_flexStyle.justifyContent = m_justifyContent;
    m_flexStyle.alignItems = m_alignItems;
    m_flexStyle.alignContent = m_alignContent;
    m_flexStyle.rowGap = m_rowGap;
    m_flexStyle.columnGap = m_columnGap;
    m_flexStyle.flexOrder = m_flexOrder;
    m_flexStyle.flexGrow = m_flexGrow;
    m_flexStyle.flexShrink = m_flexShrink;
    m_flexStyle.flexBasis = m_flexBasis;
    m_flexStyle.alignSelf = m_alignSelf;
    m_flexStyle.width = m_width;
    m_flexStyle.height = m_height;
    m_flexStyle.minSize = m_minSize;
    m_flexStyle.maxSize = m_maxSize;
    m_flexStyle.marginAutoTop = m_marginAuto.top;
    m_flexStyle.marginAutoBottom = m_marginAuto.bottom;
    m_flexStyle.marginAutoLeft = m_marginAuto.left;
    m_flexStyle.marginAutoRight = m_marginAuto.right;
    return m_flexStyle;
}
