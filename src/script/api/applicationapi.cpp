#include "script/api/applicationapi.h"

#include "app/core/graphicalapplication.h"
#include "script/api/conversionapi.h"
#include "script/api/coreapi.h"
#include "script/api/fontapi.h"
#include "script/api/graphicsapi.h"
#include "script/api/htmlapi.h"
#include "script/api/loginapi.h"
#include "script/api/httpapi.h"
#include "script/api/layoutapi.h"
#include "script/api/moduleapi.h"
#include "script/api/networkapi.h"
#include "script/api/particleapi.h"
#include "script/api/protocolapi.h"
#include "script/api/proxyapi.h"
#include "script/api/shaderapi.h"
#include "script/api/startupapi.h"
#include "script/api/windowapi.h"
#include "script/api/uiapi.h"
#include "script/api/uimanagerapi.h"
#include "script/api/widgetdrawapi.h"
#include "script/api/uitexteditapi.h"
#include "script/api/uiwidgettextapi.h"
#include "script/luaglobalfield.h"
#include "script/luainterface.h"
#include "script/modules/modulemanager.h"

#include <string>

namespace script {
namespace {

template<typename F>
void bindApp(std::string_view name, F&& function)
{
    g_lua.bindSingletonFunction("g_app", name, std::forward<F>(function));
}

int pushString(LuaInterface* lua, const std::string& text)
{
    lua->pushString(text);
    return 1;
}

int pushBoolean(LuaInterface* lua, bool value)
{
    lua->pushBoolean(value);
    return 1;
}

int pushNumber(LuaInterface* lua, int value)
{
    lua->pushInteger(value);
    return 1;
}

uint16_t toUint16(LuaInterface* lua, int index)
{
    return static_cast<uint16_t>(lua->toInteger(index));
}

}

void connectApplication(Application& app)
{
    auto& services = app.getServices();
    services.initScripts = [] { g_lua.init(); };
    // The framework registration, in its order: globals, singletons, then
    // classes, bases first.
    services.registerScriptApi = [] {
        registerConversionApi();
        registerApplicationApi();
        registerClockApi();
        registerConfigsApi();
        registerStartupApi();
        registerModuleApi();
        registerDispatcherApi();
        registerConfigApi();
        registerEventApi();
        registerWindowApi();
        registerGraphicsApi();
        registerShaderApi();
        registerFontApi();
        registerUiApi();
        registerUiWidgetTextApi();
        registerUiTextEditApi();
        registerUiManagerApi();
        registerWidgetDrawApi();
        registerLayoutApi();
        registerParticleApi();
        registerHtmlApi();
        registerNetworkApi();
        registerLoginApi();
        registerHttpApi();
        registerProtocolApi();
        registerProxyApi();
    };
    services.collectScriptGarbage = [] { g_lua.collectGarbage(); };
    services.terminateScripts = [] { g_lua.terminate(); };
    services.unloadModules = [] {
        g_modules.unloadModules();
        g_modules.clear();
    };
    services.setScriptThread = [](int threadId) {
        if (threadId < 0)
            g_scriptThread.clear();
        else
            g_scriptThread.record(static_cast<uint32_t>(threadId));
    };
    services.callAppHook = [](std::string_view field) { return g_lua.callGlobalField<bool>("g_app", field); };
    services.callAppHookWithValue = [](std::string_view field, uint16_t value) { g_lua.callGlobalField("g_app", field, value); };
}

void registerApplicationApi()
{
    g_lua.registerSingletonClass("g_app");
    bindApp("doScreenshot", [](LuaInterface* lua) {
        g_app.doScreenshot(lua->toString(1));
        return 0;
    });
    bindApp("doMapScreenshot", [](LuaInterface* lua) {
        g_app.doMapScreenshot(lua->toString(1));
        return 0;
    });
    bindApp("exit", [](LuaInterface*) { g_app.exit(); return 0; });
    bindApp("restart", [](LuaInterface*) { g_app.restart(); return 0; });
    bindApp("isRunning", [](LuaInterface* lua) { return pushBoolean(lua, g_app.isRunning()); });
    bindApp("isStopping", [](LuaInterface* lua) { return pushBoolean(lua, g_app.isStopping()); });
    bindApp("setName", [](LuaInterface* lua) { g_app.setName(lua->toString(1)); return 0; });
    bindApp("setCompactName", [](LuaInterface* lua) { g_app.setCompactName(lua->toString(1)); return 0; });
    bindApp("getName", [](LuaInterface* lua) { return pushString(lua, g_app.getName()); });
    bindApp("getCompactName", [](LuaInterface* lua) { return pushString(lua, g_app.getCompactName()); });
    bindApp("getStartupOptions", [](LuaInterface* lua) { return pushString(lua, g_app.getStartupOptions()); });
    bindApp("getOs", [](LuaInterface* lua) { return pushString(lua, Application::getOs()); });
    bindApp("getFps", [](LuaInterface* lua) { return pushNumber(lua, g_app.getFps()); });
    bindApp("getProcessingFps", [](LuaInterface* lua) { return pushNumber(lua, g_app.getProcessingFps()); });
    bindApp("getMaxFps", [](LuaInterface* lua) { return pushNumber(lua, g_app.getMaxFps()); });
    bindApp("setMaxFps", [](LuaInterface* lua) { g_app.setMaxFps(toUint16(lua, 1)); return 0; });
    bindApp("getTargetFps", [](LuaInterface* lua) { return pushNumber(lua, g_app.getTargetFps()); });
    bindApp("setTargetFps", [](LuaInterface* lua) { g_app.setTargetFps(toUint16(lua, 1)); return 0; });
    bindApp("resetTargetFps", [](LuaInterface*) { g_app.resetTargetFps(); return 0; });

    g_lua.registerSingletonClass("g_qen");
    g_lua.bindSingletonFunction("g_qen", "buildId", [](LuaInterface* lua) { return pushString(lua, g_app.getBuildId()); });
}

}
