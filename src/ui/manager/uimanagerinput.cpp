#include "ui/manager/uimanager.h"

#include "app/core/eventdispatcher.h"
#include "ui/widget/uiwidget.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr double DragStartDistance = 4.0;

// Lends a member list to one routing step and takes it back with its
// storage; a nested step that finds it lent out works on a fresh one.
class BorrowedList
{
public:
    explicit BorrowedList(std::vector<UIWidgetPtr>& owner) : m_owner(owner), m_list(std::move(owner)) { m_list.clear(); }
    ~BorrowedList()
    {
        m_list.clear();
        if (m_list.capacity() > m_owner.capacity())
            m_owner = std::move(m_list);
    }
    BorrowedList(const BorrowedList&) = delete;
    BorrowedList& operator=(const BorrowedList&) = delete;

    std::vector<UIWidgetPtr>& get() { return m_list; }

private:
    std::vector<UIWidgetPtr>& m_owner;
    std::vector<UIWidgetPtr> m_list;
};

template<typename Container>
bool holds(const Container& list, const UIWidgetPtr& widget)
{
    return std::find(list.begin(), list.end(), widget) != list.end();
}

}

void UIManager::inputEvent(const InputEvent& event)
{
    if (!m_rootWidget)
        return;
    switch (event.type) {
        case Fw::InputKeyText: {
            const UIWidgetPtr receiver = m_keyboardReceiver;
            receiver->propagateOnKeyText(event.keyText);
            break;
        }
        case Fw::InputKeyDown: {
            const UIWidgetPtr receiver = m_keyboardReceiver;
            receiver->propagateOnKeyDown(event.keyCode, event.keyboardModifiers);
            break;
        }
        case Fw::InputKeyPress: {
            const UIWidgetPtr receiver = m_keyboardReceiver;
            receiver->propagateOnKeyPress(event.keyCode, event.keyboardModifiers, event.autoRepeatTicks);
            break;
        }
        case Fw::InputKeyUp: {
            const UIWidgetPtr receiver = m_keyboardReceiver;
            receiver->propagateOnKeyUp(event.keyCode, event.keyboardModifiers);
            break;
        }
        case Fw::InputMousePress:
            mousePress(event);
            break;
        case Fw::InputMouseRelease:
            mouseRelease(event);
            break;
        case Fw::InputMouseMove:
            mouseMove(event);
            break;
        case Fw::InputMouseWheel:
            mouseWheel(event);
            break;
        default:
            break;
    }
}

void UIManager::mousePress(const InputEvent& event)
{
    const UIWidgetPtr receiver = m_mouseReceiver;
    BorrowedList borrowed(m_underPointer);
    auto& list = borrowed.get();
    receiver->propagateOnMouseEvent(event.mousePos, list);

    if (event.mouseButton == Fw::MouseLeftButton && receiver->isVisible()) {
        const UIWidgetPtr candidate = receiver->recursiveGetChildByPos(event.mousePos, false);
        const bool disabled = candidate && !candidate->isEnabled();
        if (candidate && candidate->getHtmlNode()) {
            std::deque<UIWidgetPtr> chain;
            if (!disabled)
                chain.assign(list.begin(), list.end());
            updatePressedChain(std::move(chain), event.mousePos, true);
        } else {
            updatePressedWidget(disabled ? nullptr : candidate, event.mousePos, true);
        }
    }

    for (const auto& widget : list) {
        widget->recursiveFocus(Fw::MouseFocusReason);
        if (widget->onMousePress(event.mousePos, event.mouseButton))
            break;
    }
}

void UIManager::mouseRelease(const InputEvent& event)
{
    const bool left = event.mouseButton == Fw::MouseLeftButton;
    bool fireClicks = true;
    if (m_draggingWidget && left && updateDraggingWidget(nullptr, event.mousePos))
        fireClicks = false;

    if (fireClicks) {
        const UIWidgetPtr receiver = m_mouseReceiver;
        BorrowedList borrowed(m_underPointer);
        auto& list = borrowed.get();
        receiver->propagateOnMouseEvent(event.mousePos, list);
        if (m_pressedWidget) {
            // The pressed widget hears its release first, under the pointer or not.
            if (const auto it = std::find(list.begin(), list.end(), m_pressedWidget); it != list.end())
                list.erase(it);
            list.insert(list.begin(), m_pressedWidget);
        }
        for (const auto& widget : list) {
            if (widget->onMouseRelease(event.mousePos, event.mouseButton))
                break;
        }
    }

    if (m_pressedWidget && left) {
        if (!m_pressedWidget->getHtmlNode())
            updatePressedWidget(nullptr, event.mousePos, fireClicks);
        else
            updatePressedChain({}, event.mousePos, fireClicks);
    }
}

void UIManager::mouseMove(const InputEvent& event)
{
    if (m_pressedWidget && m_pressedWidget->isDraggable() && m_draggingWidget != m_pressedWidget) {
        const Point delta = event.mousePos - m_pressedWidget->getLastClickPosition();
        const double dx = delta.x;
        const double dy = delta.y;
        if (std::sqrt(dx * dx + dy * dy) >= DragStartDistance)
            updateDraggingWidget(m_pressedWidget, event.mousePos - event.mouseMoved);
    }

    updateHoveredWidget(true);
    updateHoveredText(true);

    if (const UIWidgetPtr dragging = m_draggingWidget; dragging && dragging->onDragMove(event.mousePos, event.mouseMoved))
        return;
    if (const UIWidgetPtr pressed = m_pressedWidget; pressed && pressed->onMouseMove(event.mousePos, event.mouseMoved))
        return;

    const UIWidgetPtr receiver = m_mouseReceiver;
    BorrowedList borrowed(m_underPointer);
    auto& list = borrowed.get();
    receiver->propagateOnMouseMove(event.mousePos, list);
    for (const auto& widget : list) {
        if (widget->onMouseMove(event.mousePos, event.mouseMoved))
            break;
    }
}

void UIManager::mouseWheel(const InputEvent& event)
{
    const UIWidgetPtr root = m_rootWidget;
    BorrowedList borrowed(m_underPointer);
    auto& list = borrowed.get();
    root->propagateOnMouseEvent(event.mousePos, list);
    for (const auto& widget : list) {
        if (widget->onMouseWheel(event.mousePos, event.wheelDirection))
            break;
    }
}

void UIManager::updatePressedWidget(const UIWidgetPtr& newPressed, const Point& clickedPos, bool fireClicks)
{
    const UIWidgetPtr oldPressed = m_pressedWidget;
    const UIWidgetPtr pressed = newPressed;
    m_pressedWidget = pressed;
    if (fireClicks && oldPressed && oldPressed->isEnabled() && oldPressed->getRect().contains(clickedPos))
        oldPressed->onClick(clickedPos);
    if (pressed)
        pressed->updateState(Fw::PressedState);
    if (oldPressed)
        oldPressed->updateState(Fw::PressedState);
}

void UIManager::updatePressedChain(std::deque<UIWidgetPtr> chain, const Point& clickedPos, bool fireClicks)
{
    std::deque<UIWidgetPtr> oldChain;
    oldChain.swap(m_pressedChain);
    m_pressedChain = chain;
    m_pressedWidget = chain.empty() ? nullptr : chain.front();

    // Walked on the copies: handlers may destroy widgets of either chain.
    for (const auto& widget : chain) {
        if (widget->isEnabled())
            widget->updateState(Fw::PressedState, true);
    }
    for (auto it = oldChain.rbegin(); it != oldChain.rend(); ++it) {
        const UIWidgetPtr& widget = *it;
        if (fireClicks && widget->isEnabled() && widget->getRect().contains(clickedPos))
            widget->onClick(clickedPos);
        widget->updateState(Fw::PressedState, false);
    }
}

bool UIManager::updateDraggingWidget(const UIWidgetPtr& draggingWidget, const Point& clickedPos)
{
    const UIWidgetPtr oldDragging = m_draggingWidget;
    const UIWidgetPtr newDragging = draggingWidget;
    m_draggingWidget = nullptr;
    bool accepted = false;

    if (oldDragging) {
        UIWidgetPtr droppedWidget;
        if (clickedPos != Point(0, 0) && m_rootWidget) {
            for (const auto& widget : m_rootWidget->recursiveGetChildrenByPos(clickedPos)) {
                if (widget->onDrop(oldDragging, clickedPos)) {
                    droppedWidget = widget;
                    break;
                }
            }
        }
        accepted = oldDragging->onDragLeave(droppedWidget, clickedPos);
        oldDragging->updateState(Fw::DraggingState);
    }

    if (newDragging && newDragging->onDragEnter(clickedPos)) {
        m_draggingWidget = newDragging;
        newDragging->updateState(Fw::DraggingState);
        accepted = true;
    }
    return accepted;
}

void UIManager::updateHoveredWidget(bool now)
{
    ++m_hoverUpdateRequests;
    if (now) {
        runHoverUpdate();
        return;
    }
    if (m_hoverUpdateScheduled)
        return;
    m_hoverUpdateScheduled = true;
    g_dispatcher.deferEvent([this] { runHoverUpdate(); });
}

void UIManager::runHoverUpdate()
{
    if (!m_rootWidget)
        return;
    m_hoverUpdateScheduled = false;

    const Point pos = mousePosition();
    UIWidgetPtr candidate = m_rootWidget->recursiveGetChildByPos(pos, false);
    if (candidate && candidate->getHtmlNode()) {
        BorrowedList borrowed(m_underPointer);
        auto& fresh = borrowed.get();
        const UIWidgetPtr receiver = m_mouseReceiver;
        receiver->propagateOnMouseEvent(pos, fresh);
        updateHoveredChain(fresh);
    } else if (!m_hoveredChain.empty()) {
        clearHoveredChain();
    }

    if (candidate && !candidate->isEnabled())
        candidate = nullptr;
    if (candidate == m_hoveredWidget)
        return;

    // HTML widgets take their Hover state from the hovered chain alone.
    const UIWidgetPtr oldHovered = m_hoveredWidget;
    m_hoveredWidget = candidate;
    if (oldHovered) {
        if (!oldHovered->getHtmlNode()) {
            oldHovered->updateState(Fw::HoverState);
            oldHovered->onHoverChange(false);
        }
        if (oldHovered->hasEventListener(UIWidget::EVENT_TEXT_HOVER) && !m_hoveredText.empty()) {
            const std::string text = std::move(m_hoveredText);
            m_hoveredText.clear();
            oldHovered->onTextHoverChange(text, false);
        }
    }
    if (candidate && !candidate->getHtmlNode()) {
        candidate->updateState(Fw::HoverState);
        candidate->onHoverChange(true);
    }
}

void UIManager::updateHoveredChain(std::vector<UIWidgetPtr>& fresh)
{
    auto& old = m_chainScratch;
    old.assign(m_hoveredChain.begin(), m_hoveredChain.end());
    m_hoveredChain.assign(fresh.begin(), fresh.end());

    for (auto it = old.rbegin(); it != old.rend(); ++it) {
        const UIWidgetPtr& widget = *it;
        if (holds(fresh, widget))
            continue;
        widget->updateState(Fw::HoverState, false);
        widget->onHoverChange(false);
    }
    for (const auto& widget : fresh) {
        if (!widget->isEnabled() || holds(old, widget))
            continue;
        widget->updateState(Fw::HoverState, true);
        widget->onHoverChange(true);
    }
    old.clear();
}

void UIManager::clearHoveredChain()
{
    std::vector<UIWidgetPtr> empty;
    updateHoveredChain(empty);
}

void UIManager::updateHoveredText(bool now)
{
    if (!m_hoveredWidget)
        return;
    if (now) {
        runHoveredTextUpdate();
        return;
    }
    if (m_hoverTextUpdateScheduled)
        return;
    m_hoverTextUpdateScheduled = true;
    g_dispatcher.deferEvent([this] { runHoveredTextUpdate(); });
}

void UIManager::runHoveredTextUpdate()
{
    if (!m_rootWidget || !m_hoveredWidget)
        return;
    m_hoverTextUpdateScheduled = false;

    const UIWidgetPtr hovered = m_hoveredWidget;
    if (!hovered->hasEventListener(UIWidget::EVENT_TEXT_HOVER))
        return;
    std::string text = hovered->getTextByPos(mousePosition());
    if (text == m_hoveredText)
        return;
    const std::string oldText = std::exchange(m_hoveredText, text);
    if (!oldText.empty())
        hovered->onTextHoverChange(oldText, false);
    if (!text.empty())
        hovered->onTextHoverChange(text, true);
}

void UIManager::requestDeferredHoverUpdates(const UIWidgetPtr& widget)
{
    if (!widget->getRect().contains(mousePosition()))
        return;
    updateHoveredWidget(false);
    updateHoveredText(false);
}

void UIManager::onWidgetAppear(const UIWidgetPtr& widget)
{
    requestDeferredHoverUpdates(widget);
    notify(Notice::Appear, widget);
}

void UIManager::onWidgetDisappear(const UIWidgetPtr& widget)
{
    requestDeferredHoverUpdates(widget);
    notify(Notice::Disappear, widget);
}
