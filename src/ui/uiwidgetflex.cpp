#include "app/core/logger.h"
#include "ui/csstypes.h"
#include "ui/flexlayout.h"
#include "ui/flexremeasure.h"
#include "ui/html/htmlnode.h"
#include "ui/uiwidget.h"

#include <array>
#include <vector>

namespace {

// Item and line lists per nesting depth: a nested run never touches the
// lists of the run that started it, and no run allocates once warm.
struct FlexScratch
{
    std::vector<FlexItem> items;
    std::vector<FlexLine> lines;
};
thread_local std::array<FlexScratch, MaxFlexDepth> t_scratch;

bool isSizeFromContent(uint8_t unit)
{
    return unit == SizeLength::Auto || unit == SizeLength::FitContent || unit == SizeLength::Percent;
}

size_t countCharacters(const std::string& text)
{
    size_t count = 0;
    for (const char c : text)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return count;
}

}

void UIWidget::layoutFlex()
{
    if (m_inFlexLayout)
        return;
    if (flexDepth() >= MaxFlexDepth) {
        g_logger.warning("LayoutFlex: maximum nesting depth ({}) exceeded, skipping layout", MaxFlexDepth);
        return;
    }
    m_inFlexLayout = true;
    ++flexDepth();
    FlexScratch& scratch = t_scratch[static_cast<size_t>(flexDepth() - 1)];
    struct Exit
    {
        UIWidget& widget;
        FlexScratch& scratch;
        ~Exit()
        {
            widget.m_inFlexLayout = false;
            scratch.items.clear();
            scratch.lines.clear();
            flushFlexRemeasure();
            --flexDepth();
        }
    } exit{ *this, scratch };
    FlexLayout(*this, scratch.items, scratch.lines).run();
}

void UIWidget::invalidateHtmlSizes()
{
    thread_local std::vector<UIWidget*> pending;
    pending.clear();
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it)
        pending.push_back(it->get());
    while (!pending.empty()) {
        UIWidget* child = pending.back();
        pending.pop_back();
        if (!child || child->isDestroyed() || child->m_display == DisplayNone)
            continue;
        for (SizeLength* length : { &child->m_width, &child->m_height }) {
            if (isSizeFromContent(length->unit)) {
                length->pending = true;
                length->resolvedGeneration = 0;
            }
        }
        for (auto it = child->m_children.rbegin(); it != child->m_children.rend(); ++it)
            pending.push_back(it->get());
    }
}

// Stands in for the HTML layout pass until it lands: stale pixel and
// percent sizes are applied, a fit-content text measures 8 pixels per
// character on one 16-pixel line, and flex containers lay themselves out.
void UIWidget::updateHtmlLayout()
{
    if (!m_inHtmlFlow || !m_parent || isDestroyed())
        return;
    const bool flexContainer = m_display == DisplayFlex || m_display == DisplayInlineFlex;
    const std::string& text = !m_text.empty() || !m_htmlNode ? m_text : m_htmlNode->text;
    const auto resolve = [&](bool isWidth) {
        SizeLength& length = isWidth ? m_width : m_height;
        if (!length.pending)
            return;
        const int padding = isWidth ? m_padding.left + m_padding.right : m_padding.top + m_padding.bottom;
        const int parentContent = isWidth ? m_parent->m_rect.width() - m_parent->m_padding.left - m_parent->m_padding.right
                                          : m_parent->m_rect.height() - m_parent->m_padding.top - m_parent->m_padding.bottom;
        int size = -1;
        if (length.unit == SizeLength::Px || length.unit == SizeLength::Em)
            size = length.value;
        else if (length.unit == SizeLength::Percent)
            size = std::max(parentContent, 0) * length.value / 100;
        else if (length.unit == SizeLength::FitContent && !flexContainer)
            size = padding + static_cast<int>(isWidth ? 8 * countCharacters(text) : (text.empty() ? 0 : 16));
        if (size < 0)
            return;
        if (isWidth)
            resize(size, m_rect.height());
        else
            resize(m_rect.width(), size);
        length.resolved = size;
        length.pending = false;
    };
    resolve(true);
    resolve(false);
    if (flexContainer)
        layoutFlex();
    m_width.pending = false;
    m_height.pending = false;
}
