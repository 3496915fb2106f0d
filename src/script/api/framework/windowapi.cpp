#include "script/api/framework/windowapi.h"

#include "app/platform/platformwindow.h"
#include "script/luabinder.h"
#include "script/luainterface.h"
#include "script/luavaluecasts.h"

#include <string>
#include <string_view>

namespace script {

void registerWindowApi()
{
    PlatformWindow* const window = &g_window;
    using Window = PlatformWindow;
    g_lua.registerSingletonClass("g_window");
    // Virtual: the platform's own window answers.
    g_lua.bindSingletonFunction<void(const Point&), Window>("g_window", "move", &Window::move, window);
    g_lua.bindSingletonFunction<void(const Size&), Window>("g_window", "resize", &Window::resize, window);
    g_lua.bindSingletonFunction<void(), Window>("g_window", "show", &Window::show, window);
    g_lua.bindSingletonFunction<void(), Window>("g_window", "hide", &Window::hide, window);
    g_lua.bindSingletonFunction<void(), Window>("g_window", "poll", &Window::poll, window);
    g_lua.bindSingletonFunction<void(), Window>("g_window", "maximize", &Window::maximize, window);
    g_lua.bindSingletonFunction<void(), Window>("g_window", "restoreMouseCursor", &Window::restoreMouseCursor, window);
    g_lua.bindSingletonFunction<void(const std::string&), Window>("g_window", "setSystemCursor", &Window::setSystemCursor, window);
    g_lua.bindSingletonFunction<void(), Window>("g_window", "showMouse", &Window::showMouse, window);
    g_lua.bindSingletonFunction<void(), Window>("g_window", "hideMouse", &Window::hideMouse, window);
    g_lua.bindSingletonFunction<void(std::string_view), Window>("g_window", "setTitle", &Window::setTitle, window);
    g_lua.bindSingletonFunction<void(int), Window>("g_window", "setMouseCursor", &Window::setMouseCursor, window);
    g_lua.bindSingletonFunction<void(const Size&), Window>("g_window", "setMinimumSize", &Window::setMinimumSize, window);
    g_lua.bindSingletonFunction<void(bool), Window>("g_window", "setFullscreen", &Window::setFullscreen, window);
    g_lua.bindSingletonFunction<void(bool), Window>("g_window", "setVerticalSync", &Window::setVerticalSync, window);
    g_lua.bindSingletonFunction<void(const std::string&), Window>("g_window", "setIcon", &Window::setIcon, window);
    g_lua.bindSingletonFunction<void(std::string_view), Window>("g_window", "setClipboardText", &Window::setClipboardText, window);
    g_lua.bindSingletonFunction<Size(), Window>("g_window", "getDisplaySize", &Window::getDisplaySize, window);
    g_lua.bindSingletonFunction<std::string(), Window>("g_window", "getClipboardText", &Window::getClipboardText, window);
    g_lua.bindSingletonFunction<std::string(), Window>("g_window", "getPlatformType", &Window::getPlatformType, window);

    g_lua.bindSingletonFunction<int(), Window>("g_window", "getDisplayWidth", &Window::getDisplayWidth, window);
    g_lua.bindSingletonFunction<int(), Window>("g_window", "getDisplayHeight", &Window::getDisplayHeight, window);
    g_lua.bindSingletonFunction<Size() const, Window>("g_window", "getUnmaximizedSize", &Window::getUnmaximizedSize, window);
    g_lua.bindSingletonFunction<Size() const, Window>("g_window", "getSize", &Window::getSize, window);
    g_lua.bindSingletonFunction<int() const, Window>("g_window", "getWidth", &Window::getWidth, window);
    g_lua.bindSingletonFunction<int() const, Window>("g_window", "getHeight", &Window::getHeight, window);
    g_lua.bindSingletonFunction<Point() const, Window>("g_window", "getUnmaximizedPos", &Window::getUnmaximizedPos, window);
    g_lua.bindSingletonFunction<Point() const, Window>("g_window", "getPosition", &Window::getPosition, window);
    g_lua.bindSingletonFunction<int() const, Window>("g_window", "getX", &Window::getX, window);
    g_lua.bindSingletonFunction<int() const, Window>("g_window", "getY", &Window::getY, window);
    g_lua.bindSingletonFunction<Point() const, Window>("g_window", "getMousePosition", &Window::getMousePosition, window);
    g_lua.bindSingletonFunction<int() const, Window>("g_window", "getKeyboardModifiers", &Window::getKeyboardModifiers, window);
    g_lua.bindSingletonFunction<bool(Fw::Key) const, Window>("g_window", "isKeyPressed", &Window::isKeyPressed, window);
    g_lua.bindSingletonFunction<bool(Fw::MouseButton) const, Window>("g_window", "isMouseButtonPressed", &Window::isMouseButtonPressed,
                                                                     window);
    g_lua.bindSingletonFunction<bool() const, Window>("g_window", "isVisible", &Window::isVisible, window);
    g_lua.bindSingletonFunction<bool() const, Window>("g_window", "isFullscreen", &Window::isFullscreen, window);
    g_lua.bindSingletonFunction<bool() const, Window>("g_window", "isMaximized", &Window::isMaximized, window);
    g_lua.bindSingletonFunction<bool() const, Window>("g_window", "hasFocus", &Window::hasFocus, window);
    g_lua.bindSingletonFunction<float() const, Window>("g_window", "getDisplayDensity", &Window::getDisplayDensity, window);
    g_lua.bindSingletonFunction<void(Fw::Key, uint8_t), Window>("g_window", "setKeyDelay", &Window::setKeyDelay, window);
}

}
