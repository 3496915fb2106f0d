#include "ui/base/csstypes.h"
#include "ui/base/htmldisplay.h"
#include "ui/htmllayout/htmltasks.h"
#include "ui/widget/uiwidget.h"

#include <algorithm>
#include <cmath>

using namespace htmldisplay;

bool UIWidget::hasInlineFlowSiblings() const
{
    if (!m_parent || !isInlineLevel(m_display))
        return false;
    return std::any_of(m_parent->m_children.begin(), m_parent->m_children.end(), [this](const UIWidgetPtr& sibling) {
        return sibling.get() != this && sibling->m_display != DisplayNone && sibling->m_inHtmlFlow &&
               sibling->m_positionType != PositionAbsolute && sibling->m_floatType == FloatNone &&
               isInlineLevel(sibling->m_display);
    });
}

void UIWidget::applyAvailableSize(int availableWidth, int availableHeight)
{
    const bool flexItem = m_parent && isFlexContainer(m_parent->m_display) && m_positionType != PositionAbsolute;
    const auto stale = [](const SizeLength& length) { return length.resolvedGeneration != g_htmlLayoutGeneration; };
    const auto store = [](SizeLength& length, int size) {
        length.resolved = size;
        length.resolvedGeneration = g_htmlLayoutGeneration;
        length.pending = false;
    };
    bool changed = false;

    int width = -1;
    if (m_width.unit == SizeLength::Percent) {
        if (m_width.pending && availableWidth >= 0 && stale(m_width))
            width = percentOf(availableWidth, m_width.value);
    } else if (m_width.unit == SizeLength::Auto && !flexItem && availableWidth >= 0) {
        const bool blockLike = m_display == DisplayBlock || m_display == DisplayFlex || m_display == DisplayGrid ||
                               m_display == DisplayListItem;
        if (blockLike || (m_width.pending && stale(m_width)))
            width = availableWidth;
    }
    if (width >= 0) {
        setRect(Rect(m_rect.x1, m_rect.y1, width, m_rect.height()));
        store(m_width, width);
        changed = true;
    }
    if (availableHeight >= 0 && m_height.pending && m_height.unit == SizeLength::Percent && stale(m_height)) {
        const int height = percentOf(availableHeight, m_height.value);
        resize(m_rect.width(), height);
        store(m_height, height);
        changed = true;
    }

    if (!changed || isFlexContainer(m_display))
        return;
    const int contentWidth = std::max(0, m_rect.width() - m_padding.left - m_padding.right);
    const int contentHeight = std::max(0, m_rect.height() - m_padding.top - m_padding.bottom);
    for (const auto& child : UIWidgetList(m_children)) {
        if (child->m_width.unit == SizeLength::Auto || child->m_width.unit == SizeLength::Percent ||
            child->m_height.unit == SizeLength::Percent)
            child->applyAvailableSize(contentWidth, contentHeight);
    }
}
