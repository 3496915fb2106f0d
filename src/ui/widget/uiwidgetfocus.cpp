#include "app/core/logger.h"
#include "script/luaobjectfield.h"
#include "ui/widget/uiwidget.h"

void UIWidget::focusChild(const UIWidgetPtr& child, Fw::FocusReason reason)
{
    if (isDestroyed() || child == m_focusedChild)
        return;
    if (child && !hasChild(child)) {
        g_logger.error("Attempt to focus an unknown child in a UIWidget");
        return;
    }
    const UIWidgetPtr oldFocused = m_focusedChild;
    m_focusedChild = child;
    if (child) {
        child->m_lastFocusReason = reason;
        child->updateState(Fw::FocusState);
        child->updateState(Fw::ActiveState);
        child->onFocusChange(true, reason);
    }
    if (oldFocused) {
        oldFocused->m_lastFocusReason = reason;
        oldFocused->updateState(Fw::FocusState);
        oldFocused->updateState(Fw::ActiveState);
        oldFocused->onFocusChange(false, reason);
    }
    onChildFocusChange(child, oldFocused, reason);
}

bool UIWidget::canFocusByNavigation(const UIWidgetPtr& child) const
{
    return child->isExplicitlyEnabled() && child->isFocusable() && !child->hasState(Fw::HiddenState);
}

void UIWidget::focusNextChild(Fw::FocusReason reason, bool rotate)
{
    focusAdjacentChild(reason, rotate, 1);
}

void UIWidget::focusPreviousChild(Fw::FocusReason reason, bool rotate)
{
    focusAdjacentChild(reason, rotate, -1);
}

void UIWidget::focusAdjacentChild(Fw::FocusReason reason, bool rotate, int step)
{
    if (isDestroyed())
        return;
    const int n = getChildCount();
    const int focused = m_focusedChild ? findChildPosition(m_focusedChild.get()) : -1;
    // Without a focused child the search starts at the first child going
    // forward, at the last going back.
    const int start = focused >= 0 ? focused : step > 0 ? -1 : n;
    UIWidgetPtr candidate;
    for (int i = 1; i <= n && !candidate; ++i) {
        int position = start + step * i;
        if (rotate)
            position = ((position % n) + n) % n;
        else if (position < 0 || position >= n)
            break;
        if (position == focused)
            break;
        if (canFocusByNavigation(m_children[static_cast<size_t>(position)]))
            candidate = m_children[static_cast<size_t>(position)];
    }
    if (candidate && candidate != m_focusedChild)
        focusChild(candidate, reason);
}

void UIWidget::focus()
{
    if (isDestroyed() || !isFocusable() || !m_parent)
        return;
    const UIWidgetPtr parent = m_parent;
    parent->focusChild(self(), Fw::ActiveFocusReason);
}

void UIWidget::recursiveFocus(Fw::FocusReason reason)
{
    if (isDestroyed() || !m_parent)
        return;
    const UIWidgetPtr parent = m_parent;
    if (isFocusable())
        parent->focusChild(self(), reason);
    parent->recursiveFocus(reason);
}
