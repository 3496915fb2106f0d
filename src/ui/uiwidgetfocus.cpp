#include "app/core/logger.h"
#include "script/luaobjectfield.h"
#include "ui/uiwidget.h"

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
    if (isDestroyed())
        return;
    const int n = getChildCount();
    const int focused = m_focusedChild ? findChildPosition(m_focusedChild.get()) : -1;
    UIWidgetPtr candidate;
    if (rotate) {
        // The children after the focused one, then from the first up to it.
        for (int step = 1; step <= n && !candidate; ++step) {
            const int position = focused < 0 ? step - 1 : (focused + step) % n;
            if (position == focused)
                break;
            if (canFocusByNavigation(m_children[position]))
                candidate = m_children[position];
        }
    } else {
        for (int position = std::max(focused, 0); position < n && !candidate; ++position) {
            if (position != focused && canFocusByNavigation(m_children[position]))
                candidate = m_children[position];
        }
    }
    if (candidate && candidate != m_focusedChild)
        focusChild(candidate, reason);
}

void UIWidget::focusPreviousChild(Fw::FocusReason reason, bool rotate)
{
    if (isDestroyed())
        return;
    const int n = getChildCount();
    const int focused = m_focusedChild ? findChildPosition(m_focusedChild.get()) : -1;
    UIWidgetPtr candidate;
    if (rotate) {
        for (int step = 1; step <= n && !candidate; ++step) {
            const int position = focused < 0 ? n - step : ((focused - step) % n + n) % n;
            if (position == focused)
                break;
            if (canFocusByNavigation(m_children[position]))
                candidate = m_children[position];
        }
    } else {
        for (int position = focused < 0 ? n - 1 : focused; position >= 0 && !candidate; --position) {
            if (position != focused && canFocusByNavigation(m_children[position]))
                candidate = m_children[position];
        }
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
