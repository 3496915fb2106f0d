#include "ui/layout/uihorizontallayout.h"

#include "resources/kvml/kvmlnode.h"
#include "ui/widget/uiwidget.h"

#include <algorithm>

void UIHorizontalLayout::applyStyle(const KVMLNodePtr& styleNode)
{
    UIBoxLayout::applyStyle(styleNode);
    for (const auto& node : styleNode->children()) {
        if (node->tag() == "align-right") {
            m_alignRight = node->value<bool>();
            update();
        }
    }
}

bool UIHorizontalLayout::internalUpdate()
{
    const UIWidgetPtr parent = m_parentWidget;
    if (!parent)
        return false;
    const Rect area = parent->getPaddingRect();
    const int rowHeight = area.height();
    const Point& offset = parent->getVirtualOffset();

    bool changed = false;
    int extent = 0;
    const auto place = [&](const UIWidgetPtr& child, int left) {
        const EdgeSizes& margin = child->getMargin();
        const Rect& rect = child->getRect();
        int top = 0;
        int height = 0;
        if (child->isFixedSize()) {
            height = rect.height();
            const uint32_t align = child->getTextAlign();
            if (align & Fw::AlignTop)
                top = area.y1 + margin.top;
            else if (align & Fw::AlignBottom)
                top = std::max(area.y1, area.y2 - height - margin.bottom);
            else
                top = std::max(area.y1, area.y1 + (rowHeight - margin.top - height - margin.bottom) / 2);
        } else {
            height = rowHeight - margin.top - margin.bottom;
            top = area.y1 + (margin.top + margin.bottom) / 2;
        }
        if (child->setRect(Rect(left - offset.x, top - offset.y, rect.width(), height)))
            changed = true;
    };

    // A moved child's handlers may change the list: it is read by index and
    // each child held while it is placed, without a copy of the whole list.
    const UIWidgetList& children = parent->getChildren();
    if (!m_alignRight) {
        int cursor = area.x1;
        for (size_t i = 0; i < children.size(); ++i) {
            const UIWidgetPtr child = children[i];
            if (!child->isExplicitlyVisible())
                continue;
            const EdgeSizes& margin = child->getMargin();
            const int width = child->getRect().width();
            cursor += margin.left;
            place(child, cursor);
            cursor += width + margin.right + m_spacing;
            extent += margin.left + width + margin.right + m_spacing;
        }
    } else {
        // The last child ends one pixel inside the row, as the column form
        // does at its bottom.
        int cursor = area.x2;
        for (size_t i = children.size(); i-- > 0;) {
            if (i >= children.size())
                continue;
            const UIWidgetPtr child = children[i];
            if (!child->isExplicitlyVisible())
                continue;
            const EdgeSizes& margin = child->getMargin();
            const int width = child->getRect().width();
            cursor -= width + margin.right;
            place(child, cursor);
            cursor -= margin.left + m_spacing;
            extent += margin.left + width + margin.right + m_spacing;
        }
    }

    if (m_fitChildren) {
        const EdgeSizes& padding = parent->getPadding();
        if (extent - m_spacing + padding.left + padding.right != parent->getRect().width())
            requestFit();
    }
    return changed;
}

Rect UIHorizontalLayout::fittedRect() const
{
    const Rect& rect = m_parentWidget->getRect();
    const EdgeSizes& padding = m_parentWidget->getPadding();
    int needed = padding.left + padding.right - m_spacing;
    for (const auto& child : m_parentWidget->getChildren()) {
        if (child->isExplicitlyVisible())
            needed += child->getMargin().left + child->getRect().width() + child->getMargin().right + m_spacing;
    }
    return Rect::fromCorners(rect.x1, rect.y1, rect.x1 + needed - 1, rect.y2);
}
