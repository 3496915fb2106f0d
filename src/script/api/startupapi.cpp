#include "script/api/startupapi.h"

#include "app/core/logger.h"
#include "resources/resourcemanager.h"
#include "script/luainterface.h"

#include <string>

namespace script {
namespace {

template<typename F>
void bindResources(std::string_view name, F&& function)
{
    g_lua.bindSingletonFunction("g_resources", name, std::forward<F>(function));
}

template<typename F>
void bindLogger(std::string_view name, F&& function)
{
    g_lua.bindSingletonFunction("g_logger", name, std::forward<F>(function));
}

int pushBoolean(LuaInterface* lua, bool value)
{
    lua->pushBoolean(value);
    return 1;
}

int pushString(LuaInterface* lua, const std::string& text)
{
    lua->pushString(text);
    return 1;
}

}

void registerStartupApi()
{
    g_lua.registerSingletonClass("g_resources");
    bindResources("getWorkDir", [](LuaInterface* lua) { return pushString(lua, g_resources.getWorkDir()); });
    bindResources("getWriteDir", [](LuaInterface* lua) { return pushString(lua, g_resources.getWriteDir()); });
    bindResources("setupUserWriteDir", [](LuaInterface* lua) {
        return pushBoolean(lua, g_resources.setupUserWriteDir(lua->stackSize() > 0 ? lua->toString(1) : std::string()));
    });
    bindResources("addSearchPath", [](LuaInterface* lua) {
        return pushBoolean(lua, g_resources.addSearchPath(lua->toString(1), lua->stackSize() > 1 && lua->toBoolean(2)));
    });
    bindResources("isPackaged", [](LuaInterface* lua) { return pushBoolean(lua, g_resources.isPackaged()); });

    g_lua.registerSingletonClass("g_logger");
    bindLogger("info", [](LuaInterface* lua) { g_logger.info(std::string_view(lua->toString(1))); return 0; });
    bindLogger("warning", [](LuaInterface* lua) { g_logger.warning(std::string_view(lua->toString(1))); return 0; });
    bindLogger("error", [](LuaInterface* lua) { g_logger.error(std::string_view(lua->toString(1))); return 0; });
    bindLogger("setLogFile", [](LuaInterface* lua) { g_logger.setLogFile(lua->toString(1)); return 0; });
}

}
