#include "app/stdext/string.h"
#include "ui/base/htmldisplay.h"
#include "ui/htmllayout/htmltasks.h"
#include "ui/html/htmlnode.h"
#include "ui/widget/uiwidget.h"

#include <algorithm>
#include <vector>

using namespace htmldisplay;

namespace {

constexpr int64_t MaxSpan = 1000;

struct PlacedCell
{
    UIWidget* cell;
    size_t start;
    size_t columnSpan;
    size_t rowSpan;
    int32_t width;
    bool fixed;
    int32_t height;
};

// A span attribute: 1 when missing or below 1, at most 1,000.
size_t readSpan(const std::string& value)
{
    if (value.empty())
        return 1;
    const int64_t span = stdext::to_rounded_int(value);
    return static_cast<size_t>(std::clamp<int64_t>(span, 1, MaxSpan));
}

int currentSize(int size, const SizeLength& length)
{
    return std::max(0, size < 0 ? length.resolved : size);
}

// The height of a cell's content laid out in lines and blocks.
int measureCellContent(const UIWidget& cell)
{
    const int lineLimit = cell.getRect().width() - cell.getPadding().left - cell.getPadding().right;
    int total = 0, lineWidth = 0, lineHeight = 0;
    bool lineOpen = false;
    for (const auto& child : cell.getChildren()) {
        if (!child->isInHtmlFlow() || child->getFloatType() != FloatNone || child->getPositionType() == PositionAbsolute)
            continue;
        const EdgeSizes& margin = child->getMargin();
        const int outerHeight = std::max(0, child->getRect().height() + margin.top + margin.bottom);
        if (isBlockLike(child->getDisplay())) {
            total += lineHeight + outerHeight;
            lineWidth = lineHeight = 0;
            lineOpen = false;
            continue;
        }
        const int outerWidth = std::max(0, child->getRect().width() + margin.left + margin.right);
        if (lineOpen && lineLimit > 0 && lineWidth + outerWidth > lineLimit) {
            total += lineHeight;
            lineWidth = lineHeight = 0;
        }
        lineWidth += outerWidth;
        lineHeight = std::max(lineHeight, outerHeight);
        lineOpen = true;
    }
    return total + lineHeight;
}

bool hasFlowContent(const UIWidget& cell)
{
    return std::any_of(cell.getChildren().begin(), cell.getChildren().end(), [](const UIWidgetPtr& child) {
        return child->isInHtmlFlow() && child->getFloatType() == FloatNone && child->getPositionType() != PositionAbsolute;
    });
}

}

void UIWidget::layoutHtmlTable()
{
    if (m_display != DisplayTable)
        return;

    // Rows: the table's own first, then each group's, the last group first.
    std::vector<UIWidget*> rows;
    std::vector<int> rowGroups;
    std::vector<UIWidget*> groups;
    std::vector<UIWidget*> captions;
    std::vector<std::pair<UIWidget*, int>> stack{ { this, -1 } };
    while (!stack.empty()) {
        const auto [walked, group] = stack.back();
        stack.pop_back();
        for (const auto& child : walked->m_children) {
            if (isRowGroup(child->m_display)) {
                groups.push_back(child.get());
                stack.emplace_back(child.get(), static_cast<int>(groups.size()) - 1);
            } else if (child->m_display == DisplayTableRow) {
                rows.push_back(child.get());
                rowGroups.push_back(group);
            } else if (child->m_display == DisplayTableCaption && walked == this) {
                captions.push_back(child.get());
            }
        }
    }
    if (rows.empty())
        return;

    // The cell grid.
    int contentWidth = m_rect.width() >= 1 ? std::max(0, m_rect.width() - m_padding.left - m_padding.right) : 0;
    std::vector<uint32_t> occupancy;
    std::vector<std::vector<PlacedCell>> placed(rows.size());
    size_t columnCount = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        size_t next = 0;
        for (const auto& child : rows[r]->m_children) {
            if (child->m_display != DisplayTableCell)
                continue;
            UIWidget& cell = *child;
            while (next < occupancy.size() && occupancy[next] > 0)
                ++next;
            size_t columnSpan = 1, rowSpan = 1;
            if (cell.m_htmlNode) {
                columnSpan = readSpan(cell.m_htmlNode->getAttr("colspan"));
                std::string rows = cell.m_htmlNode->getAttr("rowspan");
                rowSpan = readSpan(rows.empty() ? cell.m_htmlNode->getAttr("colrows") : rows);
            }
            size_t start = next;
            for (;;) {
                if (occupancy.size() < start + columnSpan)
                    occupancy.resize(start + columnSpan, 0);
                const auto taken = std::find_if(occupancy.begin() + static_cast<std::ptrdiff_t>(start),
                                                occupancy.begin() + static_cast<std::ptrdiff_t>(start + columnSpan),
                                                [](uint32_t count) { return count > 0; });
                if (taken == occupancy.begin() + static_cast<std::ptrdiff_t>(start + columnSpan))
                    break;
                start = static_cast<size_t>(taken - occupancy.begin()) + 1;
                while (start < occupancy.size() && occupancy[start] > 0)
                    ++start;
            }

            const int boxWidth = cell.m_padding.left + cell.m_padding.right + cell.m_margin.left + cell.m_margin.right;
            int width = 0;
            bool fixed = false;
            if (cell.m_width.unit == SizeLength::Px) {
                width = cell.m_width.value + boxWidth;
                fixed = true;
            } else if (cell.m_width.unit == SizeLength::Percent && contentWidth != 0) {
                width = percentOf(contentWidth, cell.m_width.value) + boxWidth;
                fixed = true;
            } else {
                width = currentSize(cell.m_rect.width(), cell.m_width) + boxWidth;
            }

            int content = cell.m_rect.height() < 0 ? cell.m_height.resolved : cell.m_rect.height();
            if (cell.m_height.unit == SizeLength::Px)
                content = cell.m_height.value;
            else if (isContentUnit(cell.m_height.unit) && hasFlowContent(cell))
                content = measureCellContent(cell);
            const int height = std::max(0, content) + cell.m_padding.top + cell.m_padding.bottom;

            rowSpan = std::min(rowSpan, rows.size() - r);
            placed[r].push_back({ &cell, start, columnSpan, rowSpan, width, fixed, height });
            columnCount = std::max(columnCount, start + columnSpan);
            for (size_t c = start; c < start + columnSpan; ++c)
                occupancy[c] = std::max(occupancy[c], static_cast<uint32_t>(rowSpan));
            next = start + columnSpan;
        }
        for (auto& count : occupancy)
            count = count > 0 ? count - 1 : 0;
    }

    // Column widths from the cells.
    std::vector<int32_t> widths(columnCount, 0);
    std::vector<bool> fixedColumns(columnCount, false);
    for (const auto& row : placed) {
        for (const PlacedCell& cell : row) {
            const size_t span = std::min(cell.columnSpan, columnCount - cell.start);
            const int32_t share = span == 1 ? cell.width : static_cast<int32_t>((cell.width + static_cast<int64_t>(span) - 1) / static_cast<int64_t>(span));
            for (size_t c = cell.start; c < cell.start + span; ++c) {
                widths[c] = std::max(widths[c], share);
                if (cell.fixed)
                    fixedColumns[c] = true;
            }
        }
    }

    // The table width.
    const auto sumOf = [&](bool onlyFixed) {
        int64_t sum = 0;
        for (size_t c = 0; c < columnCount; ++c)
            if (!onlyFixed || fixedColumns[c])
                sum += widths[c];
        return sum;
    };
    const uint8_t unit = m_width.unit;
    enum class Next { Final, Auto, Shrink };
    Next next = Next::Final;
    const auto byUnit = [&] {
        if (isContentUnit(unit))
            return Next::Auto;
        if (unit == SizeLength::Percent && m_parent)
            return Next::Shrink;
        return Next::Final;
    };
    if (contentWidth == 0) {
        next = isContentUnit(unit) ? Next::Auto : Next::Final;
    } else {
        const int64_t sum = sumOf(false);
        if (sum < contentWidth) {
            std::vector<size_t> targets;
            for (size_t c = 0; c < columnCount; ++c)
                if (!fixedColumns[c])
                    targets.push_back(c);
            if (targets.empty())
                for (size_t c = 0; c < columnCount; ++c)
                    targets.push_back(c);
            const int64_t spare = contentWidth - sum;
            const int64_t each = spare / static_cast<int64_t>(targets.size());
            int64_t rest = spare % static_cast<int64_t>(targets.size());
            for (const size_t c : targets) {
                widths[c] += static_cast<int32_t>(each + (rest > 0 ? 1 : 0));
                --rest;
            }
        }
        next = byUnit();
    }
    const bool resizeTable = next == Next::Auto;
    if (next == Next::Auto) {
        if (m_parent && columnCount >= 1) {
            const int parentContent = std::max(0, m_parent->m_rect.width() - m_parent->m_padding.left - m_parent->m_padding.right);
            contentWidth = parentContent - std::max(0, m_margin.left) - std::max(0, m_margin.right) - m_padding.left - m_padding.right;
            next = Next::Shrink;
        } else {
            next = Next::Final;
        }
    }
    bool fixedShrunk = false;
    if (next == Next::Shrink) {
        const int64_t sum = sumOf(false);
        const int64_t fixedSum = sumOf(true);
        if (contentWidth > 0 && contentWidth < sum) {
            if (sum == fixedSum || contentWidth <= fixedSum) {
                int64_t scaled = 0;
                for (auto& width : widths) {
                    width = std::max<int32_t>(1, static_cast<int32_t>(width * static_cast<int64_t>(contentWidth) / sum));
                    scaled += width;
                }
                for (size_t c = 0; c < columnCount && scaled < contentWidth; ++c, ++scaled)
                    ++widths[c];
                fixedShrunk = true;
            } else {
                const int64_t room = contentWidth - fixedSum;
                const int64_t free = sum - fixedSum;
                int64_t scaled = 0;
                for (size_t c = 0; c < columnCount; ++c) {
                    if (fixedColumns[c])
                        continue;
                    widths[c] = std::max<int32_t>(1, static_cast<int32_t>(widths[c] * room / free));
                    scaled += widths[c];
                }
                for (size_t c = 0; c < columnCount && scaled < room; ++c) {
                    if (!fixedColumns[c]) {
                        ++widths[c];
                        ++scaled;
                    }
                }
            }
        }
    }
    const int total = static_cast<int>(std::min<int64_t>(sumOf(false), INT32_MAX / 2));
    if (resizeTable && total + m_padding.left + m_padding.right > 0)
        setHtmlSize(true, total);

    // Cells, rows, groups and captions.
    std::vector<int32_t> rowHeights(rows.size(), 0);
    for (size_t r = 0; r < rows.size(); ++r) {
        UIWidget& row = *rows[r];
        if (total > 0 && isComputedUnit(row.m_width.unit))
            row.setHtmlSize(true, total);
        for (const PlacedCell& placedCell : placed[r]) {
            UIWidget& cell = *placedCell.cell;
            const size_t span = std::min(placedCell.columnSpan, columnCount - placedCell.start);
            int64_t spanned = 0;
            for (size_t c = placedCell.start; c < placedCell.start + span; ++c)
                spanned += widths[c];
            const int inner = std::max(0, std::max(0, static_cast<int>(spanned) - cell.m_margin.right - cell.m_margin.left) -
                                              cell.m_padding.right - cell.m_padding.left);
            if (isComputedUnit(cell.m_width.unit)) {
                if (spanned > 0)
                    cell.setHtmlSize(true, inner);
            } else if (cell.m_width.unit == SizeLength::Px && fixedShrunk && spanned > 0 && cell.m_rect.width() > inner) {
                cell.resize(inner, cell.m_rect.height());
            }
            const int32_t share = placedCell.rowSpan > 1
                                      ? static_cast<int32_t>((placedCell.height + static_cast<int64_t>(placedCell.rowSpan) - 1) /
                                                             static_cast<int64_t>(placedCell.rowSpan))
                                      : placedCell.height;
            for (size_t spannedRow = r; spannedRow < r + placedCell.rowSpan; ++spannedRow)
                rowHeights[spannedRow] = std::max(rowHeights[spannedRow], share);
        }
    }
    for (size_t r = 0; r < rows.size(); ++r) {
        if (rowHeights[r] <= 0)
            continue;
        // A cell spanning rows takes the height of its first one.
        for (const PlacedCell& placedCell : placed[r]) {
            UIWidget& cell = *placedCell.cell;
            if (isContentUnit(cell.m_height.unit))
                cell.setHtmlSize(false, std::max(0, rowHeights[r] - cell.m_padding.top - cell.m_padding.bottom));
        }
    }
    std::vector<int64_t> groupHeights(groups.size(), 0);
    for (size_t r = 0; r < rows.size(); ++r) {
        UIWidget& row = *rows[r];
        int height = rowHeights[r];
        if (isContentUnit(row.m_height.unit) && height > 0)
            row.setHtmlSize(false, height);
        else if (height <= 0)
            height = currentSize(row.m_rect.height(), row.m_height);
        if (rowGroups[r] >= 0)
            groupHeights[static_cast<size_t>(rowGroups[r])] +=
                height + row.m_padding.top + row.m_padding.bottom + row.m_margin.top + row.m_margin.bottom;
    }
    for (size_t g = 0; g < groups.size(); ++g) {
        UIWidget& group = *groups[g];
        if (total > 0 && isComputedUnit(group.m_width.unit))
            group.setHtmlSize(true, total);
        if (isContentUnit(group.m_height.unit) && groupHeights[g] > 0)
            group.setHtmlSize(false, static_cast<int>(std::min<int64_t>(groupHeights[g], INT32_MAX / 2)));
    }
    for (UIWidget* caption : captions) {
        if (total > 0 && isComputedUnit(caption->m_width.unit))
            caption->setHtmlSize(true, total);
    }

    int64_t tableHeight = 0;
    for (const auto& child : m_children) {
        if (child->m_display < DisplayTable || child->m_display > DisplayTableCaption)
            continue;
        tableHeight += currentSize(child->m_rect.height(), child->m_height) + child->m_padding.top + child->m_padding.bottom +
                       child->m_margin.top + child->m_margin.bottom;
    }
    if (isContentUnit(m_height.unit) && tableHeight > 0)
        setHtmlSize(false, static_cast<int>(std::min<int64_t>(tableHeight, INT32_MAX / 2)));
}
