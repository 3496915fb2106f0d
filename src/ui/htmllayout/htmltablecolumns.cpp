#include "ui/htmllayout/htmltablecolumns.h"

#include "ui/base/htmldisplay.h"
#include "ui/widget/uiwidget.h"

#include <algorithm>
#include <vector>

using namespace htmldisplay;

namespace {

constexpr int32_t MaxFixedWidthDepth = 32;

struct ColumnNeeds
{
    std::vector<int32_t> fixed;
    std::vector<int32_t> percent;
    std::vector<int32_t> minimum;
};

int countCells(const UIWidget& row)
{
    return static_cast<int>(std::count_if(row.getChildren().begin(), row.getChildren().end(),
                                          [](const UIWidgetPtr& child) { return child->getDisplay() == DisplayTableCell; }));
}

// Records what the cells of one row ask of their columns.
void scanTableRow(const UIWidget& row, ColumnNeeds& needs)
{
    size_t column = 0;
    for (const auto& cell : row.getChildren()) {
        if (cell->getDisplay() != DisplayTableCell)
            continue;
        if (column >= needs.fixed.size())
            break;
        const SizeLength& width = cell->getWidthLength();
        const int padding = cell->getPadding().left + cell->getPadding().right;
        if (width.unit == SizeLength::Px && width.value > 0) {
            needs.fixed[column] = std::max(needs.fixed[column], width.value + padding);
        } else if (width.unit == SizeLength::Percent && width.value > 0) {
            needs.percent[column] = std::max(needs.percent[column], width.value);
        } else {
            int32_t minimum = 0;
            for (const auto& child : cell->getChildren())
                minimum = std::max(minimum, measureFixedWidth(child.get(), 0));
            if (minimum > 0)
                needs.minimum[column] = std::max(needs.minimum[column], minimum + padding);
        }
        ++column;
    }
}

void applyTableRow(const UIWidget& row, const std::vector<int32_t>& widths)
{
    size_t column = 0;
    for (const auto& cell : UIWidgetList(row.getChildren())) {
        if (cell->getDisplay() != DisplayTableCell)
            continue;
        if (column >= widths.size())
            break;
        const Rect& rect = cell->getRect();
        const int width = std::max(0, widths[column] - cell->getPadding().left - cell->getPadding().right);
        cell->setRect(Rect(rect.x1, rect.y1, width, rect.height()));
        ++column;
    }
}

}

int32_t measureFixedWidth(const UIWidget* widget, int32_t depth)
{
    if (!widget || depth > MaxFixedWidthDepth || !widget->hasProperty(FlagExplicitlyVisible))
        return 0;
    const int32_t margins = std::max(0, widget->m_margin.left) + std::max(0, widget->m_margin.right);
    if (widget->m_width.unit == SizeLength::Px)
        return widget->m_width.value < 0 ? margins : margins + widget->m_width.value;
    int32_t widest = 0;
    for (const auto& child : widget->m_children)
        widest = std::max(widest, measureFixedWidth(child.get(), depth + 1));
    if (widest <= 0)
        return 0;
    return margins + widest + widget->m_padding.left + widget->m_padding.right;
}

void computeAndApplyTableColumns(UIWidget* table)
{
    if (!table)
        return;
    const int64_t contentWidth = table->m_rect.width() - table->m_padding.left - table->m_padding.right;
    if (contentWidth <= 0)
        return;
    std::vector<const UIWidget*> rows;
    for (const auto& child : table->m_children) {
        if (child->m_display == DisplayTableRow) {
            rows.push_back(child.get());
        } else if (isRowGroup(child->m_display)) {
            for (const auto& row : child->m_children)
                if (row->m_display == DisplayTableRow)
                    rows.push_back(row.get());
        }
    }
    size_t columns = 0;
    for (const UIWidget* row : rows)
        columns = std::max(columns, static_cast<size_t>(countCells(*row)));
    if (columns == 0)
        return;

    ColumnNeeds needs{ std::vector<int32_t>(columns, -1), std::vector<int32_t>(columns, 0), std::vector<int32_t>(columns, 0) };
    for (const UIWidget* row : rows)
        scanTableRow(*row, needs);

    std::vector<int32_t> widths(columns, 0);
    int64_t remaining = contentWidth;
    for (size_t i = 0; i < columns; ++i) {
        if (needs.fixed[i] >= 0) {
            widths[i] = needs.fixed[i];
            remaining -= widths[i];
        }
    }
    for (size_t i = 0; i < columns; ++i) {
        if (widths[i] == 0 && needs.percent[i] > 0 && needs.percent[i] * contentWidth >= 100) {
            widths[i] = static_cast<int32_t>(needs.percent[i] * contentWidth / 100);
            remaining -= widths[i];
        }
    }
    const auto freeColumns = [&] { return std::count(widths.begin(), widths.end(), 0); };
    // Columns whose content does not fit their share take their minimum first.
    for (int64_t free = freeColumns(); free > 0; free = freeColumns()) {
        const int64_t share = std::max<int64_t>(0, remaining / free);
        bool took = false;
        for (size_t i = 0; i < columns; ++i) {
            if (widths[i] == 0 && needs.minimum[i] > share) {
                widths[i] = needs.minimum[i];
                remaining -= widths[i];
                took = true;
            }
        }
        if (!took)
            break;
    }
    if (const int64_t free = freeColumns(); free > 0) {
        const int64_t share = std::max<int64_t>(0, remaining / free);
        int64_t extra = std::max<int64_t>(0, remaining - free * share);
        for (auto& width : widths) {
            if (width != 0)
                continue;
            width = static_cast<int32_t>(share + (extra > 0 ? 1 : 0));
            --extra;
        }
    }

    int64_t sum = 0;
    for (const int32_t width : widths)
        sum += width;
    if (sum > contentWidth) {
        const double scale = static_cast<double>(contentWidth) / static_cast<double>(sum);
        int64_t scaled = 0;
        for (auto& width : widths) {
            width = std::max(1, static_cast<int32_t>(width * scale));
            scaled += width;
        }
        int64_t difference = contentWidth - scaled;
        for (size_t i = 0; i < columns && difference > 0; ++i, --difference)
            ++widths[i];
        for (size_t i = 0; i < columns && difference < 0; ++i, ++difference)
            widths[i] = std::max(1, widths[i] - 1);
    }

    for (const UIWidget* row : rows)
        applyTableRow(*row, widths);
}
