#include "ui/layout/uigridlayout.h"

#include "app/core/eventdispatcher.h"
#include "resources/kvml/kvmlnode.h"
#include "ui/widget/uiwidget.h"

#include <algorithm>

void UIGridLayout::applyStyle(const KVMLNodePtr& styleNode)
{
    UILayout::applyStyle(styleNode);
    for (const auto& node : styleNode->children()) {
        const std::string& tag = node->tag();
        if (tag == "cell-size")
            m_cellSize = node->value<Size>();
        else if (tag == "cell-width")
            m_cellSize.width = node->value<int>();
        else if (tag == "cell-height")
            m_cellSize.height = node->value<int>();
        else if (tag == "cell-spacing")
            m_cellSpacing = static_cast<uint8_t>(node->value<int>());
        else if (tag == "num-columns")
            m_numColumns = static_cast<uint8_t>(node->value<int>());
        else if (tag == "num-lines")
            m_numLines = static_cast<uint16_t>(node->value<int>());
        else if (tag == "fit-children")
            m_fitChildren = node->value<bool>();
        else if (tag == "auto-spacing")
            m_autoSpacing = node->value<bool>();
        else if (tag == "flow")
            m_flow = node->value<bool>();
        else
            continue;
        update();
    }
}

bool UIGridLayout::internalUpdate()
{
    const UIWidgetPtr parent = m_parentWidget;
    if (!parent)
        return false;
    const Rect area = parent->getPaddingRect();
    const int width = area.width();
    const Point& offset = parent->getVirtualOffset();
    const int cellWidth = m_cellSize.width;
    const int cellHeight = m_cellSize.height;
    int spacing = m_cellSpacing;
    const UIWidgetList children = parent->getChildren();

    int columns = 0;
    bool stretch = true;
    const bool flowing = m_flow && cellWidth > 0;
    if (flowing) {
        columns = (width + spacing) / (cellWidth + spacing);
        if (columns >= 1) {
            // Hidden children count for the lines, though they take no cell.
            // The stored counts are what scripts read; they saturate.
            const size_t lines = (children.size() + static_cast<size_t>(columns) - 1) / static_cast<size_t>(columns);
            m_numColumns = static_cast<uint8_t>(std::min(columns, 255));
            m_numLines = static_cast<uint16_t>(std::min<size_t>(lines, 65535));
        } else {
            columns = 1;
            stretch = false;
        }
    } else {
        columns = m_numColumns;
        if (columns == 0) {
            columns = 1;
            stretch = false;
        }
    }
    if (stretch && m_autoSpacing && columns != 1)
        spacing = (width - cellWidth * columns) / (columns - 1);

    bool changed = false;
    int placed = 0;
    // A flow takes every child; the stored lines only limit a fixed grid.
    const bool limited = !flowing && m_numLines != 0;
    const int limit = static_cast<int>(m_numLines) * m_numColumns;
    for (const auto& child : children) {
        if (!child->isExplicitlyVisible())
            continue;
        const int left = area.x1 + (placed % columns) * (cellWidth + spacing);
        const int top = area.y1 + (placed / columns) * (cellHeight + spacing);
        const EdgeSizes& margin = child->getMargin();
        const Rect cell = Rect::fromCorners(left + margin.left - offset.x, top + margin.top - offset.y,
                                            left + cellWidth - 1 - margin.right - offset.x,
                                            top + cellHeight - 1 - margin.bottom - offset.y);
        if (child->setRect(cell))
            changed = true;
        ++placed;
        if (limited && placed >= limit)
            break;
    }

    if (m_fitChildren) {
        const EdgeSizes& padding = parent->getPadding();
        const int rows = placed > 0 ? (placed - 1) / columns * (cellHeight + spacing) + cellHeight : 0;
        const int needed = padding.top + padding.bottom + rows;
        if (needed != parent->getRect().height()) {
            g_dispatcher.deferEvent([parent, needed] {
                const Rect& rect = parent->getRect();
                parent->setRect(Rect::fromCorners(rect.x1, rect.y1, rect.x2, rect.y1 + needed - 1));
            });
        }
    }
    return changed;
}
