#include "script/api/windowapi.h"

#include "app/platform/platformwindow.h"
#include "script/luainterface.h"

#include <string>

namespace script {

void registerWindowApi()
{
    g_lua.registerSingletonClass("g_window");
    g_lua.bindSingletonFunction("g_window", "setTitle", [](LuaInterface* lua) {
        g_window.setTitle(lua->toString(1));
        return 0;
    });
}

}
