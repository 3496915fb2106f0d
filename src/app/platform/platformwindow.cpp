#include "app/platform/platformwindow.h"

#include "app/core/clock.h"
#include "app/core/eventdispatcher.h"
#include "app/core/logger.h"
#include "app/stdext/string.h"

#include <algorithm>

namespace {

constexpr int64_t KeyRepeatCheckInterval = 2;
// Above this a reported coordinate is a negative one read unsigned.
constexpr int MaxMouseCoordinate = 32766;

int modifierOfKey(Fw::Key key)
{
    switch (key) {
        case Fw::KeyCtrlCmd:
            return Fw::KeyboardCtrlModifier | Fw::KeyboardPrimaryModifier;
        case Fw::KeyShift:
            return Fw::KeyboardShiftModifier;
        case Fw::KeyAltOpt:
            return Fw::KeyboardAltModifier;
        case Fw::KeyMeta:
            return Fw::KeyboardMetaModifier;
        default:
            return 0;
    }
}

int clampMouseCoordinate(int value, int limit)
{
    if (value < 0 || value > MaxMouseCoordinate)
        return 0;
    return std::min(value, limit);
}

}

bool PlatformWindow::isKeyPressed(Fw::Key key) const
{
    if (key >= Fw::KeyCodeCount)
        return false;
    return m_keyStates[key].pressed.load();
}

bool PlatformWindow::isMouseButtonPressed(Fw::MouseButton button) const
{
    const uint32_t states = m_mouseButtonStates.load();
    if (button == Fw::MouseNoButton)
        return states != 0;
    if (button >= 32)
        return false;
    return (states & (1u << button)) != 0;
}

void PlatformWindow::setKeyDelay(Fw::Key key, uint8_t delay)
{
    if (key >= Fw::KeyCodeCount)
        return;
    m_keyStates[key].repeatDelay.store(delay);
}

void PlatformWindow::setDisplayDensity(float density)
{
    m_displayDensity.store(density);
    displayDensityChanged(density);
}

void PlatformWindow::setKeyboardModifiers(int modifiers)
{
    m_inputEvent.keyboardModifiers = modifiers;
    m_keyboardModifiers.store(modifiers);
}

void PlatformWindow::deliver()
{
    if (m_onInputEvent)
        m_onInputEvent(m_inputEvent);
}

void PlatformWindow::notifyInputListeners()
{
    for (const auto& listener : m_inputListeners)
        listener(m_inputEvent);
}

void PlatformWindow::pressKey(Fw::Key key)
{
    if (key == Fw::KeyUnknown || key >= Fw::KeyCodeCount)
        return;
    if (const int modifier = modifierOfKey(key)) {
        setKeyboardModifiers(m_inputEvent.keyboardModifiers | modifier);
        return;
    }

    KeyState& state = m_keyStates[key];
    // The window system's own repeated presses end here.
    if (state.pressed.load())
        return;
    state.pressed.store(true);
    state.lastPressTicks = -1;
    state.modifiers = m_inputEvent.keyboardModifiers;

    m_inputEvent.reset(Fw::InputKeyDown);
    m_inputEvent.keyCode = key;
    if (!m_onInputEvent)
        return;
    m_onInputEvent(m_inputEvent);

    m_inputEvent.reset(Fw::InputKeyPress);
    m_inputEvent.keyCode = key;
    state.firstPressTicks = state.lastPressTicks = g_clock.millis();
    m_onInputEvent(m_inputEvent);
}

void PlatformWindow::deliverKeyUp(Fw::Key key)
{
    KeyState& state = m_keyStates[key];
    if (!state.pressed.load())
        return;
    state.pressed.store(false);
    if (!m_onInputEvent)
        return;
    m_inputEvent.reset(Fw::InputKeyUp);
    m_inputEvent.keyCode = key;
    m_onInputEvent(m_inputEvent);
}

void PlatformWindow::releaseKey(Fw::Key key)
{
    if (key == Fw::KeyUnknown || key >= Fw::KeyCodeCount)
        return;
    if (const int modifier = modifierOfKey(key)) {
        setKeyboardModifiers(m_inputEvent.keyboardModifiers & ~modifier);
        return;
    }
    // Toggling NumLock changes what the keypad keys are, so the ones held
    // would never see their own release.
    if (key == Fw::KeyNumLock) {
        for (int numpad = Fw::KeyNumpad0; numpad <= Fw::KeyNumpad9; ++numpad)
            deliverKeyUp(static_cast<Fw::Key>(numpad));
    }
    deliverKeyUp(key);
}

void PlatformWindow::releaseAllKeys()
{
    for (int key = 0; key < Fw::KeyCodeCount; ++key) {
        if (m_keyStates[key].pressed.load())
            releaseKey(static_cast<Fw::Key>(key));
    }
    setKeyboardModifiers(Fw::KeyboardNoModifier);
    m_mouseButtonStates.store(0);
}

void PlatformWindow::repeatHeldKeys()
{
    if (m_keyRepeatTimer.ticksElapsed() < KeyRepeatCheckInterval)
        return;
    m_keyRepeatTimer.restart();

    const int64_t now = g_clock.millis();
    const int currentModifiers = m_inputEvent.keyboardModifiers;
    for (int code = 0; code < Fw::KeyCodeCount; ++code) {
        KeyState& state = m_keyStates[code];
        if (!state.pressed.load() || now - state.lastPressTicks < state.repeatDelay.load())
            continue;
        if (m_onInputEvent) {
            m_inputEvent.reset(Fw::InputKeyPress);
            m_inputEvent.keyCode = static_cast<Fw::Key>(code);
            m_inputEvent.autoRepeatTicks = static_cast<int>(now - state.firstPressTicks);
            m_inputEvent.keyboardModifiers = state.modifiers;
            m_onInputEvent(m_inputEvent);
            m_inputEvent.keyboardModifiers = currentModifiers;
        }
        state.lastPressTicks = now;
    }
}

void PlatformWindow::processKeyText(std::string_view text)
{
    if (text.empty() || std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 32; }))
        return;
    if (!stdext::is_valid_utf8(text)) {
        g_logger.warning("Typed text dropped: it is not valid UTF-8");
        return;
    }
    m_inputEvent.reset(Fw::InputKeyText);
    m_inputEvent.keyText.assign(text);
    deliver();
}

void PlatformWindow::processMouseMove(int x, int y)
{
    m_inputEvent.reset(Fw::InputMouseMove);
    const Size size = getSize();
    const Point clientPos(clampMouseCoordinate(x, size.width), clampMouseCoordinate(y, size.height));
    const Point newPos = clientPos / getDisplayDensity();
    m_inputEvent.mouseMoved = newPos - m_inputEvent.mousePos;
    m_inputEvent.mousePos = newPos;
    m_mousePos.store(newPos);
    deliver();
}

void PlatformWindow::processMousePress(Fw::MouseButton button)
{
    m_inputEvent.reset(Fw::InputMousePress);
    m_mouseButtonStates.fetch_or(1u << button);
    m_inputEvent.mouseButton = button;
    deliver();
}

void PlatformWindow::processMouseRelease(Fw::MouseButton button)
{
    m_inputEvent.reset(Fw::InputMouseRelease);
    m_inputEvent.mouseButton = button;
    // Cleared where the application's own release handling runs, so the
    // button reads as held until that thread has seen the release.
    g_dispatcher.addEvent([this, button] { m_mouseButtonStates.fetch_and(~(1u << button)); });
    deliver();
}

void PlatformWindow::processMouseWheel(Fw::MouseWheelDirection direction)
{
    m_inputEvent.reset(Fw::InputMouseWheel);
    m_inputEvent.mouseButton = Fw::MouseMidButton;
    m_inputEvent.wheelDirection = direction;
    deliver();
}

void PlatformWindow::processResize(Size size, bool forced)
{
    size.width = std::clamp(size.width, MinClientSize.width, MaxClientSize.width);
    size.height = std::clamp(size.height, MinClientSize.height, MaxClientSize.height);
    if (!forced && size == getSize())
        return;
    m_size.store(size);
    if (m_onResize)
        m_onResize(size);
}

void PlatformWindow::processClose()
{
    if (m_onClose)
        m_onClose();
}

void PlatformWindow::rememberUnmaximizedGeometry()
{
    if (m_maximized.load() || m_fullscreen.load())
        return;
    m_unmaximizedPos.store(getPosition());
    m_unmaximizedSize.store(getSize());
}

void PlatformWindow::resetWindowState()
{
    m_size.store(DefaultSize);
    m_minimumSize.store(DefaultSize);
    m_position.store(Point(0, 0));
    m_unmaximizedSize.store(Size(-1, -1));
    m_unmaximizedPos.store(Point(0, 0));
    m_visible.store(false);
    m_focused.store(false);
    m_fullscreen.store(false);
    m_maximized.store(false);
}
