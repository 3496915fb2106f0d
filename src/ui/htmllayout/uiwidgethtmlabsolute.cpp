#include "ui/base/htmldisplay.h"
#include "ui/widget/uiwidget.h"

#include <algorithm>

using namespace htmldisplay;

namespace {

bool isGiven(const SizeLength& inset)
{
    return inset.unit != SizeLength::Auto;
}

int insetOffset(const SizeLength& inset, int base)
{
    if (inset.unit == SizeLength::Px)
        return inset.value;
    if (inset.unit == SizeLength::Percent)
        return percentOf(base, inset.value);
    return 0;
}

// One axis of an absolute box: the two offsets from the containing block.
struct AxisOffsets
{
    int start;
    int end;
};

}

void UIWidget::placeAbsolute()
{
    const UIWidgetPtr block = getContainingBlock();
    if (!block)
        return;
    if (!block->m_inFlexLayout)
        block->updateHtmlLayout();
    const int blockWidth = std::max(0, block->m_rect.width());
    const int blockHeight = std::max(0, block->m_rect.height());
    const EdgeSizes& padding = block->m_padding;

    const auto placeAxis = [&](bool isWidth) {
        const SizeLength& startInset = isWidth ? m_left : m_top;
        const SizeLength& endInset = isWidth ? m_right : m_bottom;
        const bool startGiven = isGiven(startInset);
        const bool endGiven = isGiven(endInset);
        const int padStart = isWidth ? padding.left : padding.top;
        const int padEnd = isWidth ? padding.right : padding.bottom;
        const int blockSize = isWidth ? blockWidth : blockHeight;
        const int base = startGiven || endGiven ? blockSize : std::max(0, blockSize + padStart + padEnd);
        AxisOffsets offsets{ startGiven ? insetOffset(startInset, base) : padStart,
                             endGiven ? insetOffset(endInset, base) : padEnd };
        // Not m_margin: an earlier placement wrote the insets there.
        const int margins = isWidth ? m_authorMargin.left + m_authorMargin.right
                                    : m_authorMargin.top + m_authorMargin.bottom;
        const SizeLength& length = isWidth ? m_width : m_height;
        const auto currentSize = [&] {
            const int size = isWidth ? m_rect.width() : m_rect.height();
            return std::max(0, size < 0 ? length.resolved : size);
        };

        int size = currentSize();
        if (startGiven && endGiven) {
            if (isContentUnit(length.unit)) {
                size = std::max(0, base - offsets.start - offsets.end - margins);
                setHtmlSize(isWidth, size);
            } else {
                offsets.end = base - offsets.start - size - margins;
            }
        } else {
            if (isContentUnit(length.unit)) {
                int32_t width = 0, height = 0;
                measureHtmlContent(width, height, -1);
                size = std::max(0, isWidth ? width : height);
                setHtmlSize(isWidth, size);
            }
            if (startGiven)
                offsets.end = base - offsets.start - size - margins;
            else if (endGiven)
                offsets.start = base - offsets.end - size - margins;
            else
                offsets.end = base - padStart - size - margins;
        }

        // The maximum wins over the minimum.
        const int minimum = isWidth ? m_minSize.width : m_minSize.height;
        const int maximum = isWidth ? m_maxSize.width : m_maxSize.height;
        int clamped = size;
        if (minimum > 0 && clamped < minimum)
            clamped = minimum;
        if (maximum > 0 && clamped > maximum)
            clamped = maximum;
        if (clamped != size) {
            setHtmlSize(isWidth, clamped);
            if (startGiven)
                offsets.end = base - offsets.start - clamped - margins;
            else
                offsets.start = base - offsets.end - clamped - margins;
        }
        return std::pair{ offsets, std::pair{ startGiven, endGiven } };
    };

    const auto [horizontal, horizontalGiven] = placeAxis(true);
    const auto [vertical, verticalGiven] = placeAxis(false);

    // The anchors to the parent's edges carry these distances.
    const auto writeMargin = [this](int32_t& side, bool& sideAuto, int value) {
        side = value;
        sideAuto = false;
        updateParentLayout();
    };
    writeMargin(m_margin.top, m_marginAuto.top, 0);
    writeMargin(m_margin.right, m_marginAuto.right, 0);
    writeMargin(m_margin.bottom, m_marginAuto.bottom, 0);
    writeMargin(m_margin.left, m_marginAuto.left, 0);
    if (horizontalGiven.first)
        writeMargin(m_margin.left, m_marginAuto.left, std::max(0, horizontal.start));
    if (horizontalGiven.second)
        writeMargin(m_margin.right, m_marginAuto.right, std::max(0, horizontal.end));
    if (verticalGiven.first)
        writeMargin(m_margin.top, m_marginAuto.top, std::max(0, vertical.start));
    if (verticalGiven.second)
        writeMargin(m_margin.bottom, m_marginAuto.bottom, std::max(0, vertical.end));
}
