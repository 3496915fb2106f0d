#include "ui/layout/uiverticallayout.h"

#include "resources/kvml/kvmlnode.h"
#include "ui/widget/uiwidget.h"

#include <algorithm>

void UIVerticalLayout::applyStyle(const KVMLNodePtr& styleNode)
{
    UIBoxLayout::applyStyle(styleNode);
    for (const auto& node : styleNode->children()) {
        if (node->tag() == "align-bottom") {
            m_alignBottom = node->value<bool>();
            update();
        }
    }
}

void UIVerticalLayout::setAlignBottom(bool alignBottom)
{
    m_alignBottom = alignBottom;
    update();
}

bool UIVerticalLayout::internalUpdate()
{
    const UIWidgetPtr parent = m_parentWidget;
    if (!parent)
        return false;
    const Rect& area = parent->getRect();
    const EdgeSizes& padding = parent->getPadding();
    const Point& offset = parent->getVirtualOffset();
    const int left = area.x1 + padding.left;
    const int right = area.x2 - padding.right;
    const int available = right - left + 1;

    bool changed = false;
    int contentHeight = 0;
    const auto place = [&](const UIWidgetPtr& child, int y) {
        const EdgeSizes& margin = child->getMargin();
        int width = 0;
        int x = 0;
        if (child->isFixedSize()) {
            width = child->getRect().width();
            x = (child->getTextAlign() & Fw::AlignLeft) ? left + margin.left
                                                        : std::max(left, left + (available - width - margin.left - margin.right) / 2);
        } else {
            width = available - margin.left - margin.right;
            x = left + (margin.left + margin.right) / 2;
        }
        if (child->setRect(Rect(x - offset.x, y - offset.y, width, child->getRect().height())))
            changed = true;
    };

    // A moved child's handlers may change the list: it is read by index and
    // each child held while it is placed, without a copy of the whole list.
    const UIWidgetList& children = parent->getChildren();
    if (!m_alignBottom) {
        int y = area.y1 + padding.top;
        for (size_t i = 0; i < children.size(); ++i) {
            const UIWidgetPtr child = children[i];
            if (!child->isExplicitlyVisible())
                continue;
            const EdgeSizes& margin = child->getMargin();
            y += margin.top;
            place(child, y);
            const int height = child->getRect().height();
            y += height + margin.bottom + m_spacing;
            contentHeight += margin.top + height + margin.bottom + m_spacing;
        }
    } else {
        int bottom = area.y2 - padding.bottom;
        for (size_t i = children.size(); i-- > 0;) {
            if (i >= children.size())
                continue;
            const UIWidgetPtr child = children[i];
            if (!child->isExplicitlyVisible())
                continue;
            const EdgeSizes& margin = child->getMargin();
            const int height = child->getRect().height();
            bottom -= margin.bottom + height;
            place(child, bottom);
            bottom -= margin.top + m_spacing;
            contentHeight += margin.top + height + margin.bottom + m_spacing;
        }
    }

    if (m_fitChildren && contentHeight - m_spacing + padding.top + padding.bottom != area.height())
        requestFit();
    return changed;
}

Rect UIVerticalLayout::fittedRect() const
{
    const Rect& rect = m_parentWidget->getRect();
    const EdgeSizes& padding = m_parentWidget->getPadding();
    int needed = padding.top + padding.bottom - m_spacing;
    for (const auto& child : m_parentWidget->getChildren()) {
        if (child->isExplicitlyVisible())
            needed += child->getMargin().top + child->getRect().height() + child->getMargin().bottom + m_spacing;
    }
    return Rect::fromCorners(rect.x1, rect.y1, rect.x2, rect.y1 + needed - 1);
}
