#include "graphics/painter/coordsbuffer.h"
#include "script/luaobjectfield.h"
#include "ui/base/htmldisplay.h"
#include "ui/layout/uianchorlayout.h"
#include "ui/manager/uimanager.h"
#include "ui/widget/uiwidget.h"

#include <cmath>
#include <limits>

namespace {

UIWidget::SoundPlayer s_soundPlayer;

constexpr int64_t DoubleClickMillis = 200;

}

void UIWidget::onGeometryChange(const Rect& oldRect, const Rect& newRect)
{
    if ((hasProperty(FlagTextWrap) && oldRect.height() != newRect.height()) || oldRect.width() != newRect.width() ||
        m_textWrapWidth != newRect.width())
        updateTextLayout();

    const auto* anchors = m_layout && m_layout->isUIAnchorLayout() ? static_cast<UIAnchorLayout*>(m_layout.get()) : nullptr;
    for (const auto& child : UIWidgetList(m_children)) {
        if ((anchors && anchors->hasAnchors(child)) || child->isFlexItem())
            continue;
        if (!child->hasState(Fw::HiddenState))
            child->bindRectToParent();
    }

    // Scripts take the new rectangle first.
    callLuaField("onGeometryChange", newRect, oldRect);
    repaint();
}

bool UIWidget::isFlexItem() const
{
    // A flex line may start before its container (flex-end with more
    // content than room); such items are not pulled back inside.
    return m_parent && htmldisplay::isFlexContainer(m_parent->m_display) && m_positionType != PositionAbsolute;
}

void UIWidget::onLayoutUpdate()
{
    callLuaField("onLayoutUpdate");
}

void UIWidget::onFocusChange(bool focused, Fw::FocusReason reason)
{
    callLuaField("onFocusChange", focused, reason);
}

void UIWidget::onChildFocusChange(const UIWidgetPtr& focusedChild, const UIWidgetPtr& unfocusedChild, Fw::FocusReason reason)
{
    callLuaField("onChildFocusChange", focusedChild, unfocusedChild, reason);
}

void UIWidget::onHoverChange(bool hovered)
{
    callLuaField("onHoverChange", hovered);
}

void UIWidget::onVisibilityChange(bool visible)
{
    bool anchored = false;
    if (m_parent && m_parent->m_layout && m_parent->m_layout->isUIAnchorLayout())
        anchored = static_cast<UIAnchorLayout*>(m_parent->m_layout.get())->hasAnchors(self());
    if (!anchored && !isFlexItem())
        bindRectToParent();
    callLuaField("onVisibilityChange", visible);
}

bool UIWidget::onDragEnter(const Point& mousePos)
{
    return callLuaField<bool>("onDragEnter", mousePos);
}

bool UIWidget::onDragLeave(const UIWidgetPtr& droppedWidget, const Point& mousePos)
{
    return callLuaField<bool>("onDragLeave", droppedWidget, mousePos);
}

bool UIWidget::onDragMove(const Point& mousePos, const Point& mouseMoved)
{
    return callLuaField<bool>("onDragMove", mousePos, mouseMoved);
}

bool UIWidget::onDrop(const UIWidgetPtr& draggedWidget, const Point& mousePos)
{
    return callLuaField<bool>("onDrop", draggedWidget, mousePos);
}

bool UIWidget::onKeyText(const std::string& keyText)
{
    return callLuaField<bool>("onKeyText", keyText);
}

bool UIWidget::onKeyDown(uint8_t keyCode, int keyboardModifiers)
{
    return callLuaField<bool>("onKeyDown", keyCode, keyboardModifiers);
}

bool UIWidget::onKeyPress(uint8_t keyCode, int keyboardModifiers, int autoRepeatTicks)
{
    return callLuaField<bool>("onKeyPress", keyCode, keyboardModifiers, autoRepeatTicks);
}

bool UIWidget::onKeyUp(uint8_t keyCode, int keyboardModifiers)
{
    return callLuaField<bool>("onKeyUp", keyCode, keyboardModifiers);
}

bool UIWidget::onMousePress(const Point& mousePos, Fw::MouseButton button)
{
    if (button == Fw::MouseLeftButton) {
        if (m_clickTimer.isStopped() || m_clickTimer.ticksElapsed() > DoubleClickMillis) {
            m_clickTimer.restart();
        } else {
            // A handled double click keeps the window open for a third press.
            if (onDoubleClick(mousePos))
                return true;
            m_clickTimer.stop();
        }
        m_lastClickPosition = mousePos;
    }
    return callLuaField<bool>("onMousePress", mousePos, button);
}

bool UIWidget::onMouseRelease(const Point& mousePos, Fw::MouseButton button)
{
    return callLuaField<bool>("onMouseRelease", mousePos, button);
}

bool UIWidget::onMouseMove(const Point& mousePos, const Point& mouseMoved)
{
    return callLuaField<bool>("onMouseMove", mousePos, mouseMoved);
}

bool UIWidget::onMouseWheel(const Point& mousePos, Fw::MouseWheelDirection direction)
{
    return callLuaField<bool>("onMouseWheel", mousePos, direction);
}

bool UIWidget::onClick(const Point& mousePos)
{
    playSound(SoundTypeClick);
    if (hasEventListener(EVENT_TEXT_CLICK)) {
        if (const std::string text = getTextByPos(mousePos); !text.empty())
            callLuaField("onTextClick", text, mousePos);
    }
    return callLuaField<bool>("onClick", mousePos);
}

bool UIWidget::onDoubleClick(const Point& mousePos)
{
    return callLuaField<bool>("onDoubleClick", mousePos);
}

void UIWidget::onTextHoverChange(const std::string& text, bool hovered)
{
    callLuaField("onTextHoverChange", text, hovered);
}

void UIWidget::onTextChange(const std::string& text, const std::string& oldText)
{
    callLuaField("onTextChange", text, oldText);
}

void UIWidget::onFontChange(const std::string& font)
{
    callLuaField("onFontChange", font);
}

template<typename... Args>
bool UIWidget::propagateKey(bool (UIWidget::*propagate)(Args...), bool (UIWidget::*handle)(Args...),
                            std::type_identity_t<Args>... args)
{
    // Handlers may change the tree: walk a copy of the focus chain.
    const UIWidgetPtr self = this->self();
    for (const auto& child : UIWidgetList(m_children)) {
        if (child->isExplicitlyEnabled() && child->isExplicitlyVisible() && child->hasState(Fw::FocusState) &&
            ((*child).*propagate)(args...))
            return true;
    }
    return (this->*handle)(args...);
}

bool UIWidget::propagateOnKeyText(const std::string& keyText)
{
    return propagateKey<const std::string&>(&UIWidget::propagateOnKeyText, &UIWidget::onKeyText, keyText);
}

bool UIWidget::propagateOnKeyDown(uint8_t keyCode, int keyboardModifiers)
{
    return propagateKey<uint8_t, int>(&UIWidget::propagateOnKeyDown, &UIWidget::onKeyDown, keyCode, keyboardModifiers);
}

bool UIWidget::propagateOnKeyPress(uint8_t keyCode, int keyboardModifiers, int autoRepeatTicks)
{
    return propagateKey<uint8_t, int, int>(&UIWidget::propagateOnKeyPress, &UIWidget::onKeyRepeatDue, keyCode,
                                           keyboardModifiers, autoRepeatTicks);
}

bool UIWidget::onKeyRepeatDue(uint8_t keyCode, int keyboardModifiers, int autoRepeatTicks)
{
    // A held key repeats for a widget only once its own delay is over; the
    // early repeats end here, so a parent never sees a key its child took.
    if (autoRepeatTicks > 0 && autoRepeatTicks < m_autoRepeatDelay)
        return true;
    return onKeyPress(keyCode, keyboardModifiers, autoRepeatTicks);
}

bool UIWidget::propagateOnKeyUp(uint8_t keyCode, int keyboardModifiers)
{
    return propagateKey<uint8_t, int>(&UIWidget::propagateOnKeyUp, &UIWidget::onKeyUp, keyCode, keyboardModifiers);
}

bool UIWidget::propagateOnMouseEvent(const Point& mousePos, std::vector<UIWidgetPtr>& widgetList, bool checkContainsPoint)
{
    if (clipsChildren() && !paddingRect().contains(mousePos))
        return false;

    bool childHit = false;
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        UIWidget& child = **it;
        // A leaf away from the point adds nothing: skip the call.
        if (child.m_children.empty() && !child.m_rect.contains(mousePos))
            continue;
        if (child.isExplicitlyEnabled() && child.isExplicitlyVisible() &&
            child.propagateOnMouseEvent(mousePos, widgetList, true)) {
            childHit = true;
            break;
        }
    }
    if (checkContainsPoint && !m_rect.contains(mousePos))
        return childHit;

    widgetList.push_back(self());
    return (!isPhantom() && !m_htmlNode) || childHit || isDraggable();
}

bool UIWidget::propagateOnMouseMove(const Point& mousePos, std::vector<UIWidgetPtr>& widgetList)
{
    if (paddingRect().contains(mousePos)) {
        for (const auto& child : m_children) {
            if (child->m_rect.contains(mousePos) && child->isExplicitlyEnabled() && child->isExplicitlyVisible())
                child->propagateOnMouseMove(mousePos, widgetList);
        }
    }
    widgetList.push_back(self());
    return true;
}

void UIWidget::grabMouse()
{
    if (isDestroyed())
        return;
    g_ui.setMouseReceiver(self());
}

void UIWidget::ungrabMouse()
{
    if (g_ui.getMouseReceiver().get() == this)
        g_ui.setMouseReceiver(g_ui.getRootWidget());
}

void UIWidget::grabKeyboard()
{
    if (isDestroyed())
        return;
    g_ui.setKeyboardReceiver(self());
}

void UIWidget::ungrabKeyboard()
{
    if (g_ui.getKeyboardReceiver().get() == this)
        g_ui.setKeyboardReceiver(g_ui.getRootWidget());
}

UIWidgetPtr UIWidget::getNearestChild(const Point& point) const
{
    UIWidgetPtr nearest;
    float best = std::numeric_limits<float>::max();
    for (const auto& child : m_children) {
        if (!child->isExplicitlyVisible())
            continue;
        const Rect& rect = child->m_rect;
        const float dx = static_cast<float>((rect.x1 + rect.x2) / 2 - point.x);
        const float dy = static_cast<float>((rect.y1 + rect.y2) / 2 - point.y);
        const float distance = std::sqrt(dx * dx + dy * dy);
        if (!nearest || distance < best) {
            nearest = child;
            best = distance;
        }
    }
    return nearest;
}

void UIWidget::setSoundPlayer(SoundPlayer player)
{
    s_soundPlayer = std::move(player);
}

void UIWidget::addSound(int event, int soundId)
{
    if (event <= 0)
        return;
    if (soundId < 1)
        m_sounds.erase(event);
    else
        m_sounds.insert_or_assign(event, soundId);
}

void UIWidget::removeSound(int event)
{
    if (event > 0)
        m_sounds.erase(event);
    else
        m_sounds.clear();
}

int UIWidget::getSound(int event) const
{
    auto it = m_sounds.find(event);
    return it == m_sounds.end() ? 0 : it->second;
}

void UIWidget::playSound(int event)
{
    if (event <= 0)
        return;
    const int soundId = getSound(event);
    if (soundId < 1 || !s_soundPlayer)
        return;
    s_soundPlayer(soundId);
}

void UIWidget::removeEventListener(WidgetEvents events)
{
    if (!hasEventListener(events))
        return;
    m_eventListeners &= static_cast<uint8_t>(~events);
    if (events == EVENT_TEXT_CLICK || events == EVENT_TEXT_HOVER) {
        m_textEventAreas = {};
        m_textUnderlineCoordsBuffer = std::make_shared<CoordsBuffer>();
    }
}
