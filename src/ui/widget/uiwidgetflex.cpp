#include "app/core/logger.h"
#include "ui/base/csstypes.h"
#include "ui/layout/flexlayout.h"
#include "ui/layout/flexremeasure.h"
#include "ui/layout/flexrunmemo.h"
#include "ui/widget/uiwidget.h"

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

}

void UIWidget::layoutFlex()
{
    if (m_inFlexLayout)
        return;
    if (flexDepth() >= MaxFlexDepth) {
        g_logger.warning("LayoutFlex: maximum nesting depth ({}) exceeded, skipping layout", MaxFlexDepth);
        return;
    }
    // Measuring lays a container out again and again; a run from a state
    // in which one changed nothing is left out.
    if (!m_flexRunMemo)
        m_flexRunMemo = std::make_shared<FlexRunMemo>();
    const std::shared_ptr<FlexRunMemo> memo = m_flexRunMemo;
    if (memo->skips(*this))
        return;
    {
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
    memo->record(*this);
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
