#include "script/api/framework/moduleapi.h"

#include "script/luabinder.h"
#include "script/luainterface.h"
#include "script/modules/modulemanager.h"

#include <deque>
#include <memory>
#include <string>
#include <string_view>

namespace script {
namespace {

// Module names from scripts are views: a name ends at its first zero byte.
void ensureModuleLoaded(std::string_view name) { g_modules.ensureModuleLoaded(std::string(name)); }
ModulePtr getModule(std::string_view name) { return g_modules.getModule(std::string(name)); }

}

void registerModulesApi()
{
    g_lua.registerSingletonClass("g_modules");
    g_lua.bindSingletonFunction<void()>("g_modules", "discoverModules", &ModuleManager::discoverModules, &g_modules);
    g_lua.bindSingletonFunction<void(int)>("g_modules", "autoLoadModules", &ModuleManager::autoLoadModules, &g_modules);
    g_lua.bindSingletonFunction<ModulePtr(const std::string&)>("g_modules", "discoverModule", &ModuleManager::discoverModule,
                                                               &g_modules);
    g_lua.bindSingletonFunction<void(std::string_view), ModuleManager>("g_modules", "ensureModuleLoaded", &ensureModuleLoaded);
    g_lua.bindSingletonFunction<void()>("g_modules", "unloadModules", &ModuleManager::unloadModules, &g_modules);
    g_lua.bindSingletonFunction<void()>("g_modules", "reloadModules", &ModuleManager::reloadModules, &g_modules);
    g_lua.bindSingletonFunction<ModulePtr(std::string_view), ModuleManager>("g_modules", "getModule", &getModule);
    g_lua.bindSingletonFunction<std::deque<ModulePtr>() const>("g_modules", "getModules", &ModuleManager::getModules, &g_modules);
    g_lua.bindSingletonFunction<ModulePtr() const>("g_modules", "getCurrentModule", &ModuleManager::getCurrentModule, &g_modules);
    g_lua.bindSingletonFunction<void()>("g_modules", "enableAutoReload", &ModuleManager::enableAutoReload, &g_modules);
    g_lua.bindSingletonFunction<bool() const>("g_modules", "isAutoReloadEnabled", &ModuleManager::isAutoReloadEnabled, &g_modules);
}

void registerModuleClassApi()
{
    g_lua.registerClass("Module");
    g_lua.bindClassMemberFunction<Module, bool()>("load", &Module::load);
    g_lua.bindClassMemberFunction<Module, void()>("unload", &Module::unload);
    g_lua.bindClassMemberFunction<Module, bool()>("reload", &Module::reload);
    g_lua.bindClassMemberFunction<Module, bool()>("canReload", &Module::canReload);
    g_lua.bindClassMemberFunction<Module, bool()>("canUnload", &Module::canUnload);
    g_lua.bindClassMemberFunction<Module, bool() const>("isLoaded", &Module::isLoaded);
    // The script name keeps this spelling.
    g_lua.bindClassMemberFunction<Module, bool() const>("isReloadble", &Module::isReloadable);
    g_lua.bindClassMemberFunction<Module, bool() const>("isSandboxed", &Module::isSandboxed);
    g_lua.bindClassMemberFunction<Module, std::string() const>("getDescription", &Module::getDescription);
    g_lua.bindClassMemberFunction<Module, std::string() const>("getName", &Module::getName);
    g_lua.bindClassMemberFunction<Module, std::string() const>("getAuthor", &Module::getAuthor);
    g_lua.bindClassMemberFunction<Module, std::string() const>("getWebsite", &Module::getWebsite);
    g_lua.bindClassMemberFunction<Module, std::string() const>("getVersion", &Module::getVersion);
    // Pushes the sandbox table itself: one result.
    g_lua.bindClassMemberFunction<Module>("getSandbox", luabinder::bind_mem_fun(&Module::getSandbox));
    g_lua.bindClassMemberFunction<Module, bool() const>("isAutoLoad", &Module::isAutoLoad);
    g_lua.bindClassMemberFunction<Module, int() const>("getAutoLoadPriority", &Module::getAutoLoadPriority);
}

void registerModuleApi()
{
    registerModulesApi();
    registerModuleClassApi();
}

}
