#include "resources/mouse/mouse.h"
#include "script/api/framework/platformapi.h"
#include "script/luabinder.h"
#include "script/luainterface.h"
#include "script/luavaluecasts.h"

#include <string>

namespace script {

void registerMouseApi()
{
    using Text = const std::string&;
    Mouse* const mouse = &g_mouse;
    g_lua.registerSingletonClass("g_mouse");
    g_lua.bindSingletonFunction<void(Text)>("g_mouse", "loadCursors", &Mouse::loadCursors, mouse);
    g_lua.bindSingletonFunction<void(Text, Text, const Point&)>("g_mouse", "addCursor", &Mouse::addCursor, mouse);
    g_lua.bindSingletonFunction<bool(Text)>("g_mouse", "pushCursor", &Mouse::pushCursor, mouse);
    g_lua.bindSingletonFunction<void(Text)>("g_mouse", "popCursor", &Mouse::popCursor, mouse);
    g_lua.bindSingletonFunction<bool() const>("g_mouse", "isCursorChanged", &Mouse::isCursorChanged, mouse);
    g_lua.bindSingletonFunction<void(bool)>("g_mouse", "setUseNativeCursor", &Mouse::setUseNativeCursor, mouse);
    g_lua.bindSingletonFunction<bool() const>("g_mouse", "isUsingNativeCursor", &Mouse::isUsingNativeCursor, mouse);
    g_lua.bindSingletonFunction<bool(Fw::MouseButton) const>("g_mouse", "isPressed", &Mouse::isPressed, mouse);
    g_lua.bindSingletonFunction<int(Text) const>("g_mouse", "getCursorId", &Mouse::getCursorId, mouse);
}

} // namespace script
