#include "app/core/eventdispatcher.h"
#include "app/platform/platformwindow.h"
#include "script/luaobjectfield.h"
#include "ui/htmllayout/htmltasks.h"
#include "ui/layout/uilayout.h"
#include "ui/manager/uimanager.h"
#include "ui/base/uitranslator.h"
#include "ui/base/csstypes.h"
#include "ui/widget/uiwidget.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace {

bool isNullRect(const Rect& rect)
{
    return rect.x2 == rect.x1 - 1 && rect.y2 == rect.y1 - 1;
}

}

bool UIWidget::setRect(const Rect& rect)
{
    Rect clamped = rect;
    if (m_minSize.width != -1 || m_minSize.height != -1 || m_maxSize.width != -1 || m_maxSize.height != -1) {
        static constexpr int Unbounded = std::numeric_limits<int>::max();
        const auto clamp = [](int size, int minSize, int maxSize) {
            return std::min(std::max(size, std::max(minSize, 0)), maxSize >= 0 ? maxSize : Unbounded);
        };
        const int width = clamp(rect.width(), m_minSize.width, m_maxSize.width);
        const int height = clamp(rect.height(), m_minSize.height, m_maxSize.height);
        clamped.x2 = clamped.x1 + width - 1;
        clamped.y2 = clamped.y1 + height - 1;
    }

    if (!m_htmlNode) {
        if (m_width.unit == SizeLength::Px)
            m_width.resolved = clamped.width();
        if (m_height.unit == SizeLength::Px)
            m_height.resolved = clamped.height();
    }
    if (clamped == m_rect)
        return false;

    const Rect oldRect = m_rect;
    const bool moved = clamped.x1 != oldRect.x1 || clamped.y1 != oldRect.y1;
    m_rect = clamped;
    updateLayout();

    // A flex container that only moved carries its laid-out content along.
    if (m_htmlNode && moved && !m_inFlexLayout && !(m_parent && m_parent->m_inFlexLayout) &&
        (m_display == DisplayFlex || m_display == DisplayInlineFlex) && clamped.width() == oldRect.width() &&
        clamped.height() == oldRect.height())
        translateSubtree(clamped.x1 - oldRect.x1, clamped.y1 - oldRect.y1);

    if (!hasProperty(FlagGeometryEventPending)) {
        m_propertyFlags |= FlagGeometryEventPending;
        g_dispatcher.deferEvent([self = self(), oldRect] { self->raiseGeometryEvent(oldRect); });
    }
    return true;
}

void UIWidget::translateSubtree(int dx, int dy)
{
    std::vector<UIWidget*> pending;
    for (const auto& child : m_children)
        pending.push_back(child.get());
    while (!pending.empty()) {
        UIWidget* widget = pending.back();
        pending.pop_back();
        if (widget->isDestroyed())
            continue;
        widget->m_rect.x1 += dx;
        widget->m_rect.x2 += dx;
        widget->m_rect.y1 += dy;
        widget->m_rect.y2 += dy;
        for (auto& area : widget->m_textEventAreas)
            area.rect.translate(Point(dx, dy));
        for (const auto& child : widget->m_children)
            pending.push_back(child.get());
    }
}

void UIWidget::raiseGeometryEvent(const Rect& oldRect)
{
    m_propertyFlags &= ~FlagGeometryEventPending;
    const Rect newRect = m_rect;
    if (newRect == oldRect) {
        if (hasProperty(FlagTextWrap) && m_textWrapWidth != newRect.width())
            updateTextLayout();
        return;
    }
    if (newRect.contains(g_window.getMousePosition()))
        g_ui.updateHoveredWidget(false);
    if (newRect.width() != oldRect.width())
        callLuaField("onWidthChange", newRect.width(), oldRect.width());
    if (newRect.height() != oldRect.height())
        callLuaField("onHeightChange", newRect.height(), oldRect.height());
    callLuaField("onResize", oldRect, newRect);
    onGeometryChange(oldRect, newRect);
}

void UIWidget::move(int x, int y)
{
    if (x == m_rect.x1 && y == m_rect.y1)
        return;
    if (!hasProperty(FlagMovePending)) {
        m_propertyFlags |= FlagMovePending;
        g_dispatcher.deferEvent([self = self()] {
            const Rect rect = self->m_rect;
            self->m_rect = Rect();
            self->setRect(rect);
            self->m_propertyFlags &= ~FlagMovePending;
        });
    }
    m_rect = Rect::fromCorners(x, y, m_rect.x2 + x - m_rect.x1, m_rect.y2 + y - m_rect.y1);
}

void UIWidget::setMinSize(const Size& minSize)
{
    m_minSize = minSize;
    setRect(m_rect);
}

void UIWidget::setMaxSize(const Size& maxSize)
{
    m_maxSize = maxSize;
    setRect(m_rect);
}

void UIWidget::bindRectToParent()
{
    if (isDestroyed())
        return;
    if (!m_parent) {
        setRect(m_rect);
        return;
    }
    Rect rect = m_rect;
    const Rect area = m_parent->paddingRect();
    if (!isNullRect(rect) && !isNullRect(area)) {
        const auto shiftX = [&rect](int dx) { rect.x1 += dx; rect.x2 += dx; };
        const auto shiftY = [&rect](int dy) { rect.y1 += dy; rect.y2 += dy; };
        if (rect.x2 > area.x2)
            shiftX(area.x2 - rect.x2);
        if (rect.y2 > area.y2)
            shiftY(area.y2 - rect.y2);
        if (rect.x1 < area.x1)
            shiftX(area.x1 - rect.x1);
        if (rect.y1 < area.y1)
            shiftY(area.y1 - rect.y1);
    }
    setRect(rect);
}

Rect UIWidget::getChildrenRect() const
{
    Rect result;
    for (const auto& child : m_children) {
        if (!child->isExplicitlyVisible() || child->m_rect.x2 < child->m_rect.x1 || child->m_rect.y2 < child->m_rect.y1)
            continue;
        const Rect margin = child->marginRect();
        if (result.x2 < result.x1 || result.y2 < result.y1)
            result = margin;
        else
            result = Rect::fromCorners(std::min(result.x1, margin.x1), std::min(result.y1, margin.y1),
                                       std::max(result.x2, margin.x2), std::max(result.y2, margin.y2));
    }
    const Rect padding = paddingRect();
    if (result.x2 < result.x1 || result.y2 < result.y1)
        return padding;
    result.x2 = std::max(result.x2, result.x1 + padding.width() - 1);
    result.y2 = std::max(result.y2, result.y1 + padding.height() - 1);
    return result;
}

void UIWidget::setPlacement(const std::string& placement)
{
    m_placement = Fw::translatePlacement(placement);
    scheduleHtmlTask(FlagHtmlRelayoutPending);
}

void UIWidget::disableUpdateTemporarily()
{
    if (hasProperty(FlagUpdatesDisabled) || !m_layout)
        return;
    m_propertyFlags |= FlagUpdatesDisabled;
    m_layout->disableUpdates();
    g_dispatcher.deferEvent([self = self()] {
        if (self->m_layout) {
            self->m_layout->enableUpdates();
            self->updateLayout();
        }
        self->m_propertyFlags &= ~FlagUpdatesDisabled;
    });
}

void UIWidget::scheduleHtmlTask(uint64_t flag)
{
    if (!m_htmlNode || (flag != FlagHtmlRelayoutPending && flag != FlagHtmlUpdatePending))
        return;
    if (!hasProperty(FlagHtmlRelayoutPending | FlagHtmlUpdatePending))
        g_htmlTasks.push_back(self());
    m_propertyFlags |= flag;
    if (!g_htmlTasksPosted) {
        g_htmlTasksPosted = true;
        g_dispatcher.deferEvent(flushHtmlTasks);
    }
}

void UIWidget::updateLayout()
{
    if (isDestroyed())
        return;
    if (m_layout)
        m_layout->update();
    if (m_parent && !m_parent->m_inFlexLayout && m_parent->m_layout)
        m_parent->m_layout->updateLater();
}

void UIWidget::updateParentLayout()
{
    if (isDestroyed())
        return;
    if (m_parent)
        m_parent->updateLayout();
    else
        updateLayout();
}
