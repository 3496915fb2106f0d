#pragma once

#include "app/const.h"
#include "app/core/timer.h"
#include "app/platform/inputevent.h"
#include "app/platform/pixelimage.h"
#include "app/util/color.h"
#include "app/util/point.h"
#include "app/util/size.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The program's one native window with its OpenGL context. This class keeps
// what does not depend on the window system: geometry, key and mouse state,
// the input event being delivered and the callbacks. The native window, its
// events and the context belong to the main thread; the getters may be called
// from any thread.
class PlatformWindow
{
public:
    using OnCloseCallback = std::function<void()>;
    using OnResizeCallback = std::function<void(const Size&)>;
    using OnInputEventCallback = std::function<void(const InputEvent&)>;

    // Limits of the client size that the window system reports.
    static constexpr Size MinClientSize{ 32, 32 };
    static constexpr Size MaxClientSize{ 7680, 4320 };
    static constexpr uint8_t DefaultKeyRepeatDelay = 30;
    static constexpr Size DefaultSize{ 600, 480 };

    virtual void init() = 0;
    virtual void terminate() = 0;

    virtual void move(const Point& pos) = 0;
    virtual void resize(const Size& size) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void maximize() = 0;
    virtual void poll() = 0;
    virtual void swapBuffers() = 0;
    virtual void showMouse() = 0;
    virtual void hideMouse() = 0;
    virtual void displayFatalError(std::string_view) {}

    // The new cursor id, or -1 when the picture cannot be used.
    virtual int loadMouseCursor(const std::string& file, const Point& hotSpot);
    virtual void setMouseCursor(int cursorId) = 0;
    virtual void restoreMouseCursor() = 0;
    virtual void setSystemCursor(const std::string&) {}

    virtual void setTitle(std::string_view title) = 0;
    virtual void setMinimumSize(const Size& minimumSize) = 0;
    virtual void setFullscreen(bool fullscreen) = 0;
    virtual void setVerticalSync(bool enable) = 0;
    virtual void setIcon(const std::string& file) = 0;
    virtual void setClipboardText(std::string_view text) = 0;
    virtual void setTitleBarColor(const Color&) {}

    virtual Size getDisplaySize() = 0;
    virtual std::string getClipboardText() = 0;
    // The same clipboard in UTF-8, for text editors; the pair above is Latin-1.
    virtual void setClipboardUtf8Text(std::string_view text) = 0;
    virtual std::string getClipboardUtf8Text() = 0;
    virtual std::string getPlatformType() = 0;
    virtual int getDisplayRefreshRate() { return 60; }

    virtual int internalLoadMouseCursor(const PixelImagePtr& image, const Point& hotSpot) = 0;
    virtual void displayDensityChanged(float) {}

    void setOnClose(const OnCloseCallback& onClose) { m_onClose = onClose; }
    void setOnResize(const OnResizeCallback& onResize) { m_onResize = onResize; }
    void setOnInputEvent(const OnInputEventCallback& onInputEvent) { m_onInputEvent = onInputEvent; }
    void addInputListener(const OnInputEventCallback& listener) { m_inputListeners.push_back(listener); }

    int getDisplayWidth() { return getDisplaySize().width; }
    int getDisplayHeight() { return getDisplaySize().height; }

    Size getUnmaximizedSize() const { return m_unmaximizedSize.load(); }
    Size getSize() const { return m_size.load(); }
    Size getMinimumSize() const { return m_minimumSize.load(); }
    int getWidth() const { return getSize().width; }
    int getHeight() const { return getSize().height; }
    Point getUnmaximizedPos() const { return m_unmaximizedPos.load(); }
    Point getPosition() const { return m_position.load(); }
    int getX() const { return getPosition().x; }
    int getY() const { return getPosition().y; }
    Point getMousePosition() const { return m_mousePos.load(); }
    int getKeyboardModifiers() const { return m_keyboardModifiers.load(); }

    bool isKeyPressed(Fw::Key key) const;
    bool isMouseButtonPressed(Fw::MouseButton button) const;
    void setKeyDelay(Fw::Key key, uint8_t delay);

    bool isVisible() const { return m_visible.load(); }
    bool hasFocus() const { return m_focused.load(); }
    bool isFullscreen() const { return m_fullscreen.load(); }
    bool isMaximized() const { return m_maximized.load(); }
    bool isVerticalSyncEnabled() const { return m_verticalSync.load(); }

    float getDisplayDensity() const { return m_displayDensity.load(); }
    void setDisplayDensity(float density);

protected:
    PlatformWindow() = default;
    ~PlatformWindow() = default;

    struct KeyState
    {
        int64_t firstPressTicks{ 0 };
        // -1 between the key-down event and the first key-press event.
        int64_t lastPressTicks{ 0 };
        // Both also read by other threads (scripts set the delay).
        std::atomic<bool> pressed{ false };
        std::atomic<uint8_t> repeatDelay{ DefaultKeyRepeatDelay };
        // Held at the press: the repeats keep meaning what the press meant
        // when a modifier is let go first.
        int modifiers{ Fw::KeyboardNoModifier };
    };

    void pressKey(Fw::Key key);
    void releaseKey(Fw::Key key);
    void releaseAllKeys();
    void repeatHeldKeys();

    // Typed text in UTF-8; text with control characters or that is no
    // valid UTF-8 is dropped.
    void processKeyText(std::string_view text);
    // Client coordinates as the window system reports them; negative ones
    // (while the mouse is captured) count as 0, the others are limited to
    // the client size.
    void processMouseMove(int x, int y);
    void processMousePress(Fw::MouseButton button);
    void processMouseRelease(Fw::MouseButton button);
    void processMouseWheel(Fw::MouseWheelDirection direction);
    // A new client size reported by the window system while visible: clamped
    // and handed to onResize when forced or changed.
    void processResize(Size size, bool forced);
    void processClose();

    void setKeyboardModifiers(int modifiers);
    void notifyInputListeners();
    void rememberUnmaximizedGeometry();
    // Geometry and window-state flags back to those of a new window.
    void resetWindowState();

    bool isKeyStatePressed(Fw::Key key) const { return m_keyStates[key].pressed.load(); }

    std::atomic<Size> m_size{ DefaultSize };
    std::atomic<Size> m_minimumSize{ DefaultSize };
    std::atomic<Point> m_position{ Point(0, 0) };
    std::atomic<Size> m_unmaximizedSize{ Size(-1, -1) };
    std::atomic<Point> m_unmaximizedPos{ Point(0, 0) };

    std::atomic<bool> m_visible{ false };
    std::atomic<bool> m_focused{ false };
    std::atomic<bool> m_fullscreen{ false };
    std::atomic<bool> m_maximized{ false };
    std::atomic<bool> m_verticalSync{ false };
    std::atomic<float> m_displayDensity{ 1.0f };

private:
    void deliver();
    void deliverKeyUp(Fw::Key key);

    std::array<KeyState, Fw::KeyCodeCount> m_keyStates{};
    Timer m_keyRepeatTimer;

    // Owned by the main thread; the getters read the atomic copies below.
    InputEvent m_inputEvent;
    std::atomic<Point> m_mousePos{ Point(0, 0) };
    std::atomic<int> m_keyboardModifiers{ Fw::KeyboardNoModifier };
    std::atomic<uint32_t> m_mouseButtonStates{ 0 };

    OnCloseCallback m_onClose;
    OnResizeCallback m_onResize;
    OnInputEventCallback m_onInputEvent;
    std::vector<OnInputEventCallback> m_inputListeners;
};

extern PlatformWindow& g_window;
