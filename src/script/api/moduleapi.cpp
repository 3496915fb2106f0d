#include "script/api/moduleapi.h"

#include "resources/qennative.h"
#include "script/luainterface.h"
#include "script/modules/modulemanager.h"

#include <memory>
#include <string>

namespace script {
namespace {

int pushModule(LuaInterface* lua, const ModulePtr& module)
{
    lua->pushObject(module);
    return 1;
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

ModulePtr self(LuaInterface* lua)
{
    auto module = std::dynamic_pointer_cast<Module>(lua->toObject(1));
    if (!module)
        throw LuaBadValueCastException(lua->typeName(1), "Module");
    return module;
}

template<typename F>
void bindManager(std::string_view name, F&& function)
{
    g_lua.bindSingletonFunction("g_modules", name, std::forward<F>(function));
}

template<typename F>
void bindModule(std::string_view name, F&& function)
{
    g_lua.bindClassMemberFunction("Module", name, std::forward<F>(function));
}

void registerManager()
{
    g_lua.registerSingletonClass("g_modules");
    bindManager("discoverModules", [](LuaInterface*) { g_modules.discoverModules(); return 0; });
    bindManager("discoverModule", [](LuaInterface* lua) { return pushModule(lua, g_modules.discoverModule(lua->toString(1))); });
    bindManager("autoLoadModules", [](LuaInterface* lua) { g_modules.autoLoadModules(lua->toInteger(1)); return 0; });
    bindManager("ensureModuleLoaded", [](LuaInterface* lua) { g_modules.ensureModuleLoaded(lua->toString(1)); return 0; });
    bindManager("unloadModules", [](LuaInterface*) { g_modules.unloadModules(); return 0; });
    bindManager("reloadModules", [](LuaInterface*) { g_modules.reloadModules(); return 0; });
    bindManager("getModule", [](LuaInterface* lua) { return pushModule(lua, g_modules.getModule(lua->toString(1))); });
    bindManager("getCurrentModule", [](LuaInterface* lua) { return pushModule(lua, g_modules.getCurrentModule()); });
    bindManager("enableAutoReload", [](LuaInterface*) { g_modules.enableAutoReload(); return 0; });
    bindManager("isAutoReloadEnabled", [](LuaInterface* lua) { return pushBoolean(lua, g_modules.isAutoReloadEnabled()); });
    bindManager("getModules", [](LuaInterface* lua) {
        const auto modules = g_modules.getModules();
        lua->createTable(static_cast<int>(modules.size()), 0);
        int index = 0;
        for (const auto& module : modules) {
            lua->pushObject(module);
            lua->rawSeti(++index);
        }
        return 1;
    });
}

void registerModule()
{
    g_lua.registerClass("Module");
    bindModule("load", [](LuaInterface* lua) { return pushBoolean(lua, self(lua)->load()); });
    bindModule("unload", [](LuaInterface* lua) { self(lua)->unload(); return 0; });
    bindModule("reload", [](LuaInterface* lua) { return pushBoolean(lua, self(lua)->reload()); });
    bindModule("canReload", [](LuaInterface* lua) { return pushBoolean(lua, self(lua)->canReload()); });
    bindModule("canUnload", [](LuaInterface* lua) { return pushBoolean(lua, self(lua)->canUnload()); });
    bindModule("isLoaded", [](LuaInterface* lua) { return pushBoolean(lua, self(lua)->isLoaded()); });
    // The script name keeps this spelling.
    bindModule("isReloadble", [](LuaInterface* lua) { return pushBoolean(lua, self(lua)->isReloadable()); });
    bindModule("isSandboxed", [](LuaInterface* lua) { return pushBoolean(lua, self(lua)->isSandboxed()); });
    bindModule("isAutoLoad", [](LuaInterface* lua) { return pushBoolean(lua, self(lua)->isAutoLoad()); });
    bindModule("getAutoLoadPriority", [](LuaInterface* lua) {
        lua->pushInteger(self(lua)->getAutoLoadPriority());
        return 1;
    });
    bindModule("getName", [](LuaInterface* lua) { return pushString(lua, self(lua)->getName()); });
    bindModule("getDescription", [](LuaInterface* lua) { return pushString(lua, self(lua)->getDescription()); });
    bindModule("getAuthor", [](LuaInterface* lua) { return pushString(lua, self(lua)->getAuthor()); });
    bindModule("getWebsite", [](LuaInterface* lua) { return pushString(lua, self(lua)->getWebsite()); });
    bindModule("getVersion", [](LuaInterface* lua) { return pushString(lua, self(lua)->getVersion()); });
    bindModule("getSandbox", [](LuaInterface* lua) {
        self(lua)->getSandbox();
        return 1;
    });
}

}

void registerModuleApi()
{
    registerManager();
    registerModule();
    g_lua.getGlobal("g_qen");
    const bool haveNative = g_lua.isTable();
    g_lua.pop();
    if (!haveNative)
        g_lua.registerSingletonClass("g_qen");
    g_lua.bindSingletonFunction("g_qen", "enforcesModuleLock", [](LuaInterface* lua) {
        return pushBoolean(lua, g_qen.enforcesModuleLock());
    });
}

}
