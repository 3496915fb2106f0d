#include "app/platform/platform.h"
#include "script/luaobjectfield.h"
#include "ui/manager/uimanager.h"
#include "ui/base/csstypes.h"
#include "ui/widget/uiwidget.h"

uint64_t UIWidget::setPropertyRaw(uint64_t flag, bool value)
{
    const uint64_t before = m_propertyFlags;
    if (value)
        m_propertyFlags |= flag;
    else
        m_propertyFlags &= ~flag;
    return before;
}

uint64_t UIWidget::setProperty(uint64_t flag, bool value, bool notify)
{
    const uint64_t before = m_propertyFlags;
    const bool oldValue = (before & flag) != 0;
    if (notify && oldValue != value)
        callLuaField("onPropertyChange", static_cast<int>(flag), value, oldValue);
    // The handler may have changed the flags.
    setPropertyRaw(flag, value);
    return before;
}

bool UIWidget::hasState(Fw::WidgetState state) const
{
    if (state == Fw::InvalidState)
        return false;
    return (m_states & static_cast<uint32_t>(state)) != 0;
}

void UIWidget::storeStateBit(Fw::WidgetState state, bool on)
{
    if (on)
        m_states |= static_cast<uint32_t>(state);
    else
        m_states &= ~static_cast<uint32_t>(state);
}

bool UIWidget::setState(Fw::WidgetState state, bool on)
{
    if (state == Fw::InvalidState)
        return false;
    const uint32_t before = m_states;
    storeStateBit(state, on);
    if (before == m_states)
        return false;
    updateStyle();
    return true;
}

bool UIWidget::inheritedState(Fw::WidgetState state, const bool* parentValue) const
{
    // Active needs every widget up to the top enabled and focused in its
    // parent; disabled and hidden need one widget up there without the flag.
    const auto own = [state](const UIWidget& widget) {
        if (state == Fw::ActiveState)
            return widget.isExplicitlyEnabled() && (!widget.m_parent || widget.m_parent->m_focusedChild.get() == &widget);
        return !widget.hasProperty(state == Fw::DisabledState ? FlagExplicitlyEnabled : FlagExplicitlyVisible);
    };
    const bool all = state == Fw::ActiveState;
    if (own(*this) != all || !m_parent)
        return own(*this);
    if (parentValue)
        return *parentValue;
    // A widget below a parent keeps these states current, so the parent's
    // bit is the walk to the top; a parent without one passes its own flags.
    return m_parent->m_parent ? m_parent->hasState(state) : own(*m_parent);
}

void UIWidget::updateState(Fw::WidgetState state, bool value)
{
    updateState(state, value, nullptr);
}

void UIWidget::updateState(Fw::WidgetState state, bool value, const bool* parentValue)
{
    if (isDestroyed() || state == Fw::InvalidState)
        return;
    const bool oldValue = hasState(state);
    bool newValue = false;
    bool recurses = false;

    switch (state) {
        case Fw::ActiveState:
            newValue = inheritedState(state, parentValue);
            recurses = true;
            break;
        case Fw::FocusState:
            newValue = m_parent && m_parent->m_focusedChild.get() == this;
            break;
        case Fw::HoverState:
            // The HTML layer decides the hover of its widgets.
            newValue = m_htmlNode ? value : g_ui.getHoveredWidget().get() == this && !hasState(Fw::DisabledState);
            break;
        case Fw::PressedState:
            newValue = m_htmlNode ? value : g_ui.getPressedWidget().get() == this;
            break;
        case Fw::DraggingState:
            newValue = g_ui.getDraggingWidget().get() == this;
            break;
        case Fw::DisabledState:
        case Fw::HiddenState:
            newValue = inheritedState(state, parentValue);
            recurses = true;
            break;
        case Fw::FirstState:
            newValue = m_parent && m_childIndex == 1;
            break;
        case Fw::MiddleState:
            newValue = !(m_parent && (m_childIndex == 1 || m_childIndex == m_parent->getChildCount()));
            break;
        case Fw::LastState:
            newValue = m_parent && m_childIndex == m_parent->getChildCount();
            break;
        case Fw::AlternateState:
            newValue = m_parent && m_childIndex % 2 == 1;
            break;
        case Fw::MobileState:
            newValue = g_platform.getDevice().type == DeviceMobile;
            break;
        default:
            return;
    }

    if (recurses && newValue != oldValue) {
        // Stored first: a child made during the children's updates reads it.
        storeStateBit(state, newValue);
        for (const auto& child : UIWidgetList(m_children))
            child->updateState(state, false, &newValue);
        updateStyle();
    } else if (!setState(state, newValue)) {
        return;
    }
    if (state == Fw::DisabledState && !newValue && hasState(Fw::HoverState))
        g_ui.updateHoveredWidget(false);
    else if (state == Fw::HiddenState)
        onVisibilityChange(!newValue);
}

void UIWidget::updateStates()
{
    if (isDestroyed())
        return;
    for (int state = Fw::ActiveState; state <= Fw::MobileState; state <<= 1)
        updateState(static_cast<Fw::WidgetState>(state));
}

void UIWidget::updateStatesUnderNewParent()
{
    updateStates();
    if (m_children.empty())
        return;
    // The children of a widget without a parent took its flags, not its
    // stored bits, which start empty: they follow the new values.
    for (const Fw::WidgetState state : { Fw::ActiveState, Fw::DisabledState, Fw::HiddenState }) {
        const bool value = hasState(state);
        for (const auto& child : UIWidgetList(m_children))
            child->updateState(state, false, &value);
    }
}

void UIWidget::applyChildrenIndexStates()
{
    for (const auto& child : m_children) {
        if (child->isDestroyed())
            continue;
        child->updateState(Fw::FirstState);
        child->updateState(Fw::MiddleState);
        child->updateState(Fw::LastState);
        child->updateState(Fw::AlternateState);
    }
}

void UIWidget::updateMiddleState()
{
    updateState(Fw::MiddleState);
}

void UIWidget::updateLastState()
{
    updateState(Fw::LastState);
}

void UIWidget::setEnabled(bool enabled)
{
    if (enabled == isExplicitlyEnabled())
        return;
    setPropertyRaw(FlagExplicitlyEnabled, enabled);
    updateState(Fw::DisabledState);
    updateState(Fw::ActiveState);
    callLuaField("onEnabled", enabled);
}

void UIWidget::setVisible(bool visible)
{
    if (visible == isExplicitlyVisible())
        return;
    setPropertyRaw(FlagExplicitlyVisible, visible);
    const UIWidgetPtr self = this->self();
    if (visible) {
        updateParentLayout();
        updateState(Fw::ActiveState);
        updateState(Fw::HiddenState);
        playSound(SoundTypeShow);
        g_ui.onWidgetAppear(self);
    } else {
        if (hasState(Fw::FocusState) && m_parent) {
            const UIWidgetPtr parent = m_parent;
            parent->focusPreviousChild(Fw::ActiveFocusReason, true);
        }
        updateParentLayout();
        updateState(Fw::ActiveState);
        updateState(Fw::HiddenState);
        g_ui.onWidgetDisappear(self);
    }
    refreshHtmlSize(true);
}

void UIWidget::setDisplay(DisplayType display)
{
    if (display == m_display)
        return;
    const uint8_t oldDisplay = m_display;
    m_display = display;
    if (display == DisplayNone)
        setVisible(false);
    else if (oldDisplay == DisplayNone)
        setVisible(true);
    scheduleHtmlTask(FlagHtmlRelayoutPending);
}

void UIWidget::setFocusable(bool focusable)
{
    if (focusable == isFocusable())
        return;
    setPropertyRaw(FlagFocusable, focusable);
    if (!m_parent)
        return;
    const UIWidgetPtr parent = m_parent;
    if (!focusable && hasState(Fw::FocusState))
        parent->focusPreviousChild(Fw::ActiveFocusReason, true);
    else if (focusable && !parent->m_focusedChild && parent->m_autoFocusPolicy != Fw::AutoFocusNone)
        focus();
}

void UIWidget::setFixedSize(bool fixed)
{
    setPropertyRaw(FlagFixedSize, fixed);
    updateParentLayout();
}

void UIWidget::hideChildren()
{
    for (const auto& child : UIWidgetList(m_children))
        child->setVisible(false);
}

void UIWidget::showChildren()
{
    for (const auto& child : UIWidgetList(m_children))
        child->setVisible(true);
}
