#include "ui/base/htmldisplay.h"
#include "ui/htmllayout/htmltasks.h"
#include "ui/html/htmlnode.h"
#include "ui/base/uiflexkeywords.h"
#include "ui/widget/uiwidget.h"

#include <algorithm>

using namespace htmldisplay;

namespace {

// A side the layout has not computed yet.
bool isUnknown(int size, const SizeLength& length)
{
    return (size <= 0 && length.resolved < 0) ||
           (length.pending && isStale(length, g_htmlLayoutGeneration) && isComputedUnit(length.unit));
}

// Its current size when positive, else the computed one.
int knownSize(int size, const SizeLength& length)
{
    return size > 0 ? size : length.resolved;
}

}

void UIWidget::measureHtmlContent(int32_t& width, int32_t& height, int32_t available)
{
    const bool flex = isFlexContainer(m_display);
    const bool flexRow = flex && (m_flexDirection == FlexDirectionRow || m_flexDirection == FlexDirectionRowReverse);
    const bool flexColumn = flex && !flexRow;
    if (available < 0)
        available = m_width.unit == SizeLength::FitContent ? 0 : std::max(0, m_rect.width() - m_padding.left - m_padding.right);
    const int gap = flexRow ? std::max(m_columnGap, 0) : std::max(m_rowGap, 0);

    int maxWidth = 0, totalHeight = 0;
    int lineWidth = 0, lineHeight = 0, lineCount = 0, count = 0;
    const auto endLine = [&] {
        maxWidth = std::max(maxWidth, lineWidth);
        totalHeight += lineHeight;
        lineWidth = lineHeight = lineCount = 0;
    };

    // By index, holding each child: measuring runs nested passes, and a copy
    // of the list per call would cost a deque per widget per pass.
    for (size_t index = 0; index < m_children.size(); ++index) {
        const UIWidgetPtr child = m_children[index];
        if (child->m_floatType != FloatNone || child->m_positionType == PositionAbsolute)
            continue;
        int childWidth = 0, childHeight = 0;
        const bool textNode = child->m_htmlNode && child->m_htmlNode->isText();
        if (textNode && m_width.unit == SizeLength::FitContent && child->m_naturalTextSize.width > 0) {
            childWidth = child->m_naturalTextSize.width;
            childHeight = std::max(child->m_rect.height(), child->m_naturalTextSize.height);
        } else {
            if (textNode)
                child->updateHtmlLayout();
            const bool unknown = !textNode && (isUnknown(child->m_rect.width(), child->m_width) ||
                                               isUnknown(child->m_rect.height(), child->m_height));
            const bool measured = unknown || (!textNode && child->m_display >= DisplayInline && child->m_display <= DisplayTableCaption);
            if (measured && (!child->m_children.empty() || !child->m_text.empty())) {
                int32_t contentWidth = 0, contentHeight = 0;
                if (child->m_children.empty()) {
                    contentWidth = std::max(0, child->m_naturalTextSize.width);
                    contentHeight = std::max(0, child->m_naturalTextSize.height);
                } else {
                    const uint8_t unit = child->m_width.unit;
                    const bool pending = child->m_width.pending;
                    const int childContent = child->m_rect.width() - child->m_padding.left - child->m_padding.right;
                    // A child of fixed width wraps at its own content width too.
                    const bool fixedWidth = unit == SizeLength::Px || unit == SizeLength::Em;
                    const bool lineWidthKnown = (isBlockLike(child->m_display) && unit == SizeLength::Auto) || fixedWidth;
                    const int childAvailable = lineWidthKnown && child->m_rect.width() > 0 ? std::max(0, childContent) : -1;
                    child->m_width.unit = SizeLength::FitContent;
                    child->measureHtmlContent(contentWidth, contentHeight, childAvailable);
                    child->m_width.unit = unit;
                    child->m_width.pending = pending;
                    if (isFlexContainer(child->m_display) && !child->m_inFlexLayout)
                        child->layoutFlex();
                }
                const auto pick = [](int size, const SizeLength& length, int content) {
                    if (size > 0)
                        return std::max(size, content);
                    return length.resolved >= 0 ? length.resolved : content;
                };
                childWidth = pick(child->m_rect.width(), child->m_width, contentWidth);
                childHeight = pick(child->m_rect.height(), child->m_height, contentHeight);
            } else {
                childWidth = knownSize(child->m_rect.width(), child->m_width);
                childHeight = knownSize(child->m_rect.height(), child->m_height);
            }
        }

        const int outerWidth = std::max(0, childWidth + child->m_margin.left + child->m_margin.right);
        const int outerHeight = std::max(0, childHeight + child->m_margin.top + child->m_margin.bottom);
        if (flexRow) {
            lineWidth += (count > 0 ? gap : 0) + outerWidth;
            lineHeight = std::max(lineHeight, outerHeight);
        } else if (flexColumn) {
            maxWidth = std::max(maxWidth, outerWidth);
            totalHeight += (count > 0 ? gap : 0) + outerHeight;
        } else if (isBlockLike(child->m_display)) {
            endLine();
            totalHeight += outerHeight;
            maxWidth = std::max(maxWidth, outerWidth);
        } else {
            if (lineCount > 0 && available > 0 && lineWidth + outerWidth > available)
                endLine();
            lineWidth += outerWidth;
            lineHeight = std::max(lineHeight, outerHeight);
            ++lineCount;
        }
        ++count;
    }
    endLine();

    width = std::max(width, maxWidth);
    height += totalHeight;

    const int32_t generation = g_htmlLayoutGeneration;
    if (m_width.pending && isStale(m_width, generation) && isComputedUnit(m_width.unit))
        setHtmlSize(true, std::max(0, maxWidth + m_padding.left + m_padding.right));
    if (m_height.pending && isStale(m_height, generation) && isComputedUnit(m_height.unit))
        setHtmlSize(false, std::max(0, totalHeight + m_padding.top + m_padding.bottom));
}
