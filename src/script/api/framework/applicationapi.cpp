#include "script/api/framework/applicationapi.h"

#include "app/core/graphicalapplication.h"
#include "script/api/framework/conversionapi.h"
#include "script/api/framework/coreapi.h"
#include "script/api/framework/fontapi.h"
#include "script/api/framework/graphicsapi.h"
#include "script/api/ui/htmlapi.h"
#include "script/api/framework/loginapi.h"
#include "script/api/framework/httpapi.h"
#include "script/api/ui/layoutapi.h"
#include "script/api/framework/moduleapi.h"
#include "script/api/framework/networkapi.h"
#include "script/api/framework/particleapi.h"
#include "script/api/framework/platformapi.h"
#include "script/api/framework/protocolapi.h"
#include "script/api/framework/proxyapi.h"
#include "script/api/framework/shaderapi.h"
#include "script/api/framework/soundapi.h"
#include "script/api/framework/startupapi.h"
#include "script/api/framework/windowapi.h"
#include "script/api/ui/uiapi.h"
#include "script/api/ui/uiparticlesapi.h"
#include "script/api/ui/uiqrcodeapi.h"
#include "script/api/ui/uiwidgetaccessorsapi.h"
#include "script/api/ui/uimanagerapi.h"
#include "script/api/ui/widgetdrawapi.h"
#include "script/api/ui/uitexteditapi.h"
#include "script/api/ui/uiwidgettextapi.h"
#include "resources/qennative.h"
#include "script/luabinder.h"
#include "script/luaglobalfield.h"
#include "script/luainterface.h"
#include "script/modules/modulemanager.h"

#include <string>

namespace script {
namespace {

// Scripts read the limits as 8 bits: a stored limit above 255 reads
// truncated, as their setters still take 16.
unsigned char maxFps() { return static_cast<unsigned char>(g_app.getMaxFps()); }
unsigned char targetFps() { return static_cast<unsigned char>(g_app.getTargetFps()); }

// The framework registration, one function per step, in the order scripts
// rely on: each table before its first binding, each base before the classes
// derived from it. A step whose classes do not exist yet is empty.
void registerGlobalFunctionsStep() { registerConversionApi(); }
void registerPlatformStep() { registerPlatformApi(); }
void registerApplicationStep() { registerApplicationApi(); }
void registerCryptStep() { registerCryptApi(); }
void registerQenStep() { registerQenApi(); }
void registerClockStep() { registerClockApi(); }
void registerConfigsStep() { registerConfigsApi(); }
void registerLoggerStep() { registerLoggerApi(); }
void registerLoginHttpStep() { registerLoginApi(); }
// Fuzzing builds leave the HTTP client out (src/net/CMakeLists.txt).
#ifdef QEN_NO_HTTP_CLIENT
void registerHttpStep() {}
#else
void registerHttpStep() { registerHttpApi(); }
#endif
void registerModulesStep() { registerModulesApi(); }
void registerDispatcherStep() { registerDispatcherApi(); }
void registerResourcesStep() { registerResourcesApi(); }
void registerStatsStep() { registerStatsApi(); }
void registerProxyStep() { registerProxyApi(); }
void registerConfigStep() { registerConfigApi(); }
void registerModuleStep() { registerModuleClassApi(); }
void registerEventStep() { registerEventApi(); }
void registerGraphicalApplicationStep() { registerGraphicalApplicationApi(); }
void registerWindowAndGraphicsStep()
{
    registerWindowApi();
    registerMouseApi();
    registerGraphicsApi();
}
void registerInterfaceManagersStep()
{
    registerUiManagerApi();
    registerHtmlManagerApi();
}
void registerFontsParticlesShadersStep()
{
    registerFontApi();
    registerParticleManagerApi();
    registerShaderApi();
}
void registerWidgetStep()
{
    registerUiApi();
    registerUiWidgetTextApi();
    registerWidgetDrawApi();
    registerUiWidgetAccessorsApi();
    registerHtmlApi();
}
void registerLayoutsAndWidgetsStep()
{
    registerLayoutApi();
    registerUiTextEditApi();
    registerUiQrCodeApi();
}
void registerShaderAndParticleTypesStep()
{
    registerShaderProgramApi();
    registerParticleEffectTypeApi();
}
void registerParticlesWidgetStep() { registerUiParticlesApi(); }
void registerNetworkStep() { registerNetworkApi(); }
void registerSoundStep()
{
    registerSoundManagerApi();
    registerSoundSourceApi();
}

}

void registerFrameworkApi()
{
    registerGlobalFunctionsStep();
    registerPlatformStep();
    registerApplicationStep();
    registerCryptStep();
    registerQenStep();
    registerClockStep();
    registerConfigsStep();
    registerLoggerStep();
    registerLoginHttpStep();
    registerHttpStep();
    registerModulesStep();
    registerDispatcherStep();
    registerResourcesStep();
    registerStatsStep();
    registerProxyStep();
    registerConfigStep();
    registerModuleStep();
    registerEventStep();
    registerGraphicalApplicationStep();
    registerWindowAndGraphicsStep();
    registerInterfaceManagersStep();
    registerFontsParticlesShadersStep();
    registerWidgetStep();
    registerLayoutsAndWidgetsStep();
    registerShaderAndParticleTypesStep();
    registerParticlesWidgetStep();
    registerNetworkStep();
    registerSoundStep();
}

void connectApplication(Application& app)
{
    auto& services = app.getServices();
    services.initScripts = [] { g_lua.init(); };
    services.registerScriptApi = [] { registerFrameworkApi(); };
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
    Application* const app = &g_app;
    using Text = std::string();
    g_lua.registerSingletonClass("g_app");
    g_lua.bindSingletonFunction<void(std::string_view)>("g_app", "setName", &Application::setName, app);
    g_lua.bindSingletonFunction<void(std::string_view)>("g_app", "setCompactName", &Application::setCompactName, app);
    g_lua.bindSingletonFunction<void(std::string_view)>("g_app", "setOrganizationName", &Application::setOrganizationName, app);
    g_lua.bindSingletonFunction<bool() const>("g_app", "isRunning", &Application::isRunning, app);
    g_lua.bindSingletonFunction<bool() const>("g_app", "isStopping", &Application::isStopping, app);
    g_lua.bindSingletonFunction<const std::string&() const>("g_app", "getName", &Application::getName, app);
    g_lua.bindSingletonFunction<const std::string&() const>("g_app", "getCompactName", &Application::getCompactName, app);
    // Statics of the class: the build's own facts.
    g_lua.bindSingletonFunction<Text, Application>("g_app", "getVersion", &Application::getVersion);
    g_lua.bindSingletonFunction<Text, Application>("g_app", "getBuildCompiler", &Application::getBuildCompiler);
    g_lua.bindSingletonFunction<Text, Application>("g_app", "getBuildDate", &Application::getBuildDate);
    g_lua.bindSingletonFunction<Text, Application>("g_app", "getBuildRevision", &Application::getBuildRevision);
    g_lua.bindSingletonFunction<Text, Application>("g_app", "getBuildCommit", &Application::getBuildCommit);
    g_lua.bindSingletonFunction<Text, Application>("g_app", "getBuildType", &Application::getBuildType);
    g_lua.bindSingletonFunction<Text, Application>("g_app", "getBuildArch", &Application::getBuildArch);
    g_lua.bindSingletonFunction<Text, Application>("g_app", "getOs", &Application::getOs);
    g_lua.bindSingletonFunction<const std::string&() const>("g_app", "getStartupOptions", &Application::getStartupOptions, app);
    // Virtual: the running application's own versions answer.
    g_lua.bindSingletonFunction<void()>("g_app", "exit", &Application::exit, app);
    g_lua.bindSingletonFunction<void()>("g_app", "restart", &Application::restart, app);
}

void registerQenApi()
{
    g_lua.registerSingletonClass("g_qen");
    g_lua.bindSingletonFunction<std::string() const>("g_qen", "buildId", &QenNative::buildId, &g_qen);
    g_lua.bindSingletonFunction<bool(const std::string&, const std::string&)>("g_qen", "secretStore", &QenNative::secretStore,
                                                                              &g_qen);
    g_lua.bindSingletonFunction<std::string(const std::string&)>("g_qen", "secretLoad", &QenNative::secretLoad, &g_qen);
    g_lua.bindSingletonFunction<void(const std::string&)>("g_qen", "secretDelete", &QenNative::secretDelete, &g_qen);
    g_lua.bindSingletonFunction<std::string(const std::string&)>("g_qen", "secretBackend", &QenNative::secretBackend, &g_qen);
    g_lua.bindSingletonFunction<bool() const>("g_qen", "enforcesModuleLock", &QenNative::enforcesModuleLock, &g_qen);
}

void registerGraphicalApplicationApi()
{
    using App = GraphicalApplication;
    App* const app = &g_app;
    // Into the table the first group made.
    g_lua.bindSingletonFunction<bool() const>("g_app", "isOnInputEvent", &App::isOnInputEvent, app);
    g_lua.bindSingletonFunction<void()>("g_app", "presentFrame", &App::presentFrame, app);
    g_lua.bindSingletonFunction<void(bool)>("g_app", "optimize", &App::optimize, app);
    g_lua.bindSingletonFunction<void(bool)>("g_app", "forceEffectOptimization", &App::forceEffectOptimization, app);
    g_lua.bindSingletonFunction<void(bool)>("g_app", "setDrawEffectOnTop", &App::setDrawEffectOnTop, app);
    g_lua.bindSingletonFunction<uint16_t() const>("g_app", "getFps", &App::getFps, app);
    g_lua.bindSingletonFunction<uint16_t() const>("g_app", "getGraphicsFps", &App::getGraphicsFps, app);
    g_lua.bindSingletonFunction<uint16_t() const>("g_app", "getProcessingFps", &App::getProcessingFps, app);
    g_lua.bindSingletonFunction<unsigned char(), App>("g_app", "getMaxFps", &maxFps);
    g_lua.bindSingletonFunction<void(bool)>("g_app", "setLowLatency", &App::setLowLatency, app);
    g_lua.bindSingletonFunction<void(uint16_t)>("g_app", "setMaxFps", &App::setMaxFps, app);
    g_lua.bindSingletonFunction<unsigned char(), App>("g_app", "getTargetFps", &targetFps);
    g_lua.bindSingletonFunction<void(uint16_t)>("g_app", "setTargetFps", &App::setTargetFps, app);
    g_lua.bindSingletonFunction<void()>("g_app", "resetTargetFps", &App::resetTargetFps, app);
    g_lua.bindSingletonFunction<bool() const>("g_app", "isDrawingTexts", &App::isDrawingTexts, app);
    g_lua.bindSingletonFunction<void(bool)>("g_app", "setDrawTexts", &App::setDrawTexts, app);
    g_lua.bindSingletonFunction<void(bool)>("g_app", "setLoadingAsyncTexture", &App::setLoadingAsyncTexture, app);
    g_lua.bindSingletonFunction<bool(), App>("g_app", "isEncrypted", &App::isEncrypted);
    g_lua.bindSingletonFunction<bool() const>("g_app", "isScaled", &App::isScaled, app);
    g_lua.bindSingletonFunction<void(float)>("g_app", "setHUDScale", &App::setHUDScale, app);
    g_lua.bindSingletonFunction<void(float)>("g_app", "setCreatureInformationScale", &App::setCreatureInformationScale, app);
    g_lua.bindSingletonFunction<void(float)>("g_app", "setAnimatedTextScale", &App::setAnimatedTextScale, app);
    g_lua.bindSingletonFunction<void(float)>("g_app", "setStaticTextScale", &App::setStaticTextScale, app);
    g_lua.bindSingletonFunction<void(std::string)>("g_app", "doScreenshot", &App::doScreenshot, app);
    g_lua.bindSingletonFunction<void(std::string)>("g_app", "doMapScreenshot", &App::doMapScreenshot, app);
}

}
