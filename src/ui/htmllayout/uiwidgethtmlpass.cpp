#include "ui/base/htmldisplay.h"
#include "ui/htmllayout/htmlnodestyle.h"
#include "ui/htmllayout/htmltablecolumns.h"
#include "ui/htmllayout/htmltasks.h"
#include "ui/html/htmlnode.h"
#include "ui/base/uiflexkeywords.h"
#include "ui/widget/uiwidget.h"

#include <algorithm>
#include <cstdlib>

using namespace htmldisplay;

namespace {

bool isColumn(uint8_t direction)
{
    return direction == FlexDirectionColumn || direction == FlexDirectionColumnReverse;
}

}

void UIWidget::setHtmlSize(bool isWidth, int size)
{
    if (isWidth)
        resize(size, m_rect.height());
    else
        resize(m_rect.width(), size);
    SizeLength& length = isWidth ? m_width : m_height;
    length.resolved = size;
    length.resolvedGeneration = g_htmlLayoutGeneration;
    length.pending = false;
}

void UIWidget::measureFlexItemSide(bool isWidth)
{
    SizeLength& length = isWidth ? m_width : m_height;
    const uint8_t unit = length.unit;
    const int before = isWidth ? m_rect.width() : m_rect.height();
    const int padding = isWidth ? m_padding.left + m_padding.right : m_padding.top + m_padding.bottom;
    length.pending = true;
    length.unit = SizeLength::FitContent;
    length.resolvedGeneration = 0;

    int size = 0;
    bool fallback = false;
    if (isWidth || !isFlexContainer(m_display)) {
        int32_t width = 0, height = 0;
        measureHtmlContent(width, height, -1);
        size = (isWidth ? width : height) + padding;
        fallback = size <= 0;
    } else if (m_flexWrap != FlexNoWrap && !isColumn(m_flexDirection) && m_rect.width() >= 1) {
        layoutFlex();
        size = m_rect.height();
        if (size <= 0) {
            size = before;
            fallback = before <= 0;
        }
    } else {
        int sum = 0, largest = 0, count = 0;
        for (const auto& child : m_children) {
            if (child->m_display == DisplayNone || child->m_positionType == PositionAbsolute)
                continue;
            const int outer = std::max(child->m_rect.height(), 0) + child->m_margin.top + child->m_margin.bottom;
            sum += outer;
            largest = std::max(largest, outer);
            ++count;
        }
        size = isColumn(m_flexDirection) ? sum + (count >= 2 ? std::max(m_rowGap, 0) * (count - 1) : 0) : largest;
        size += padding;
        if (size <= 0) {
            size = before;
            fallback = before <= 0;
        }
    }
    if (fallback) {
        const int natural = isWidth ? m_naturalTextSize.width : m_naturalTextSize.height;
        size = m_text.empty() ? 0 : std::max(0, natural + padding);
    }
    // Measuring may have resized the widget; a one-pixel difference keeps it as it was.
    const int target = std::abs(size - before) >= 2 ? size : before;
    if (isWidth)
        resize(target, m_rect.height());
    else
        resize(m_rect.width(), target);
    length.unit = unit;
    length.resolved = target;
    length.resolvedGeneration = g_htmlLayoutGeneration;
    length.pending = false;
}

void UIWidget::updateHtmlLayout()
{
    if (!m_inHtmlFlow || !m_parent || isDestroyed())
        return;
    UIWidget& parent = *m_parent;

    // A text takes the width its line gives it, and its height follows.
    if (m_htmlNode && (m_htmlNode->isText() || (m_htmlNode->isElement() && htmlnodestyle::inheritsText(*m_htmlNode)))) {
        setPropertyRaw(FlagTextVerticalAutoResize, true);
        int target = 0;
        const bool fitParent = parent.m_width.unit == SizeLength::FitContent;
        if (fitParent) {
            setPropertyRaw(FlagTextHorizontalAutoResize, true);
            target = m_naturalTextSize.width;
            const int cellWidth = parent.m_rect.width() - parent.m_padding.left - parent.m_padding.right;
            if (parent.m_display == DisplayTableCell && cellWidth > 0 && cellWidth < target) {
                setPropertyRaw(FlagTextHorizontalAutoResize, false);
                target = cellWidth;
            }
        } else {
            setPropertyRaw(FlagTextHorizontalAutoResize, false);
            target = parent.m_rect.width();
            if (m_naturalTextSize.width > 0 && hasInlineFlowSiblings())
                target = std::min(target, m_naturalTextSize.width);
        }
        target = std::max(target, 0);
        if (m_rect.width() != target) {
            resize(target, m_rect.height());
            if (hasInlineFlowSiblings()) {
                for (const auto& sibling : UIWidgetList(parent.m_children))
                    sibling->scheduleHtmlTask(FlagHtmlRelayoutPending);
                if (!fitParent)
                    invalidateFitContentHeights();
            }
        }
        updateTextLayout();
        return;
    }

    // What needs resolving against the containing block.
    const bool absolute = m_positionType == PositionAbsolute;
    const int32_t generation = g_htmlLayoutGeneration;
    bool needWidth = m_width.pending && isStale(m_width, generation) &&
                     (m_width.unit == SizeLength::Auto || m_width.unit == SizeLength::Percent);
    bool needHeight = m_height.pending && m_height.unit == SizeLength::Percent && isStale(m_height, generation);
    if (!absolute && isFlexContainer(parent.m_display) && parent.m_inFlexLayout && isContentUnit(m_width.unit)) {
        // Measured by the running flexbox layout: content sizes are needed until known.
        needWidth = m_width.pending || m_width.resolved < 0 || m_rect.width() < 1;
        if (isColumn(parent.m_flexDirection) && isContentUnit(m_height.unit))
            needHeight = m_height.pending || m_height.resolved < 0 || m_rect.height() < 1;
    }

    if (needWidth || needHeight) {
        if (const UIWidgetPtr block = getContainingBlock()) {
            int availableWidth = block->m_rect.width();
            int availableHeight = block->m_rect.height();
            if (!absolute) {
                availableWidth -= block->m_padding.left + block->m_padding.right;
                availableHeight -= block->m_padding.top + block->m_padding.bottom;
            }
            availableWidth = availableWidth < 0 ? -1 : availableWidth;
            availableHeight = availableHeight < 0 ? -1 : availableHeight;
            if (needWidth && isFlexContainer(block->m_display) && isContentUnit(m_width.unit)) {
                measureFlexItemSide(true);
                availableWidth = -1;
            }
            if (needHeight && isFlexContainer(block->m_display) && isColumn(block->m_flexDirection) &&
                isContentUnit(m_height.unit)) {
                measureFlexItemSide(false);
                availableHeight = -1;
            }
            if (availableWidth >= 0 || availableHeight >= 0)
                applyAvailableSize(availableWidth, availableHeight);
        }
    }

    if (absolute)
        placeAbsolute();

    if (m_children.empty() && m_text.empty()) {
        // Nothing inside: a side measured at its content is its paddings,
        // whatever an earlier layout stretched it to (an image that sizes
        // the widget keeps its size).
        if (!hasProperty(FlagImageAutoResize)) {
            if (m_width.pending && m_width.unit == SizeLength::FitContent && isStale(m_width, generation))
                setHtmlSize(true, std::max(0, m_padding.left + m_padding.right));
            if (m_height.pending && m_height.unit == SizeLength::FitContent && isStale(m_height, generation))
                setHtmlSize(false, std::max(0, m_padding.top + m_padding.bottom));
        }
        m_width.pending = false;
        m_height.pending = false;
        return;
    }
    const bool flexContainer = isFlexContainer(m_display);
    const bool fitWidth = m_width.pending && m_width.unit == SizeLength::FitContent && isStale(m_width, generation);
    const bool fitHeight = m_height.pending && m_height.unit == SizeLength::FitContent && isStale(m_height, generation);
    if ((fitWidth || fitHeight) && !flexContainer) {
        int32_t width = 0, height = 0;
        measureHtmlContent(width, height, -1);
    }
    if (flexContainer) {
        layoutFlex();
        m_width.pending = false;
        m_height.pending = false;
        return;
    }
    if (m_display == DisplayTable) {
        layoutHtmlTable();
        if (m_rect.width() - m_padding.left - m_padding.right > 0)
            computeAndApplyTableColumns(this);
    } else if (isTablePart(m_display)) {
        for (UIWidget* ancestor = m_parent.get(); ancestor; ancestor = ancestor->m_parent.get()) {
            if (ancestor->m_display == DisplayTable) {
                ancestor->layoutHtmlTable();
                break;
            }
        }
    }
    if (m_htmlNode && !m_text.empty())
        updateTextLayout();
}
