#include "script/api/framework/platformapi.h"

#include "app/platform/platform.h"
#include "script/luabinder.h"
#include "script/luainterface.h"
#include "script/luavaluecasts.h"

#include <string>
#include <string_view>
#include <vector>

namespace script {

void registerPlatformApi()
{
    Platform* const platform = &g_platform;
    g_lua.registerSingletonClass("g_platform");
    g_lua.bindSingletonFunction<bool(std::string, const std::vector<std::string>&)>("g_platform", "spawnProcess",
                                                                                    &Platform::spawnProcess, platform);
    g_lua.bindSingletonFunction<int()>("g_platform", "getProcessId", &Platform::getProcessId, platform);
    g_lua.bindSingletonFunction<bool(std::string_view)>("g_platform", "isProcessRunning", &Platform::isProcessRunning, platform);
    g_lua.bindSingletonFunction<bool(std::string, std::string)>("g_platform", "copyFile", &Platform::copyFile, platform);
    g_lua.bindSingletonFunction<bool(std::string)>("g_platform", "fileExists", &Platform::fileExists, platform);
    g_lua.bindSingletonFunction<bool(std::string)>("g_platform", "removeFile", &Platform::removeFile, platform);
    g_lua.bindSingletonFunction<bool(std::string_view)>("g_platform", "killProcess", &Platform::killProcess, platform);
    g_lua.bindSingletonFunction<std::string()>("g_platform", "getTempPath", &Platform::getTempPath, platform);
    g_lua.bindSingletonFunction<bool(std::string, bool)>("g_platform", "openUrl", &Platform::openUrl, platform);
    g_lua.bindSingletonFunction<std::string()>("g_platform", "getCPUName", &Platform::getCPUName, platform);
    g_lua.bindSingletonFunction<double()>("g_platform", "getTotalSystemMemory", &Platform::getTotalSystemMemory, platform);
    g_lua.bindSingletonFunction<double()>("g_platform", "getMemoryUsage", &Platform::getMemoryUsage, platform);
    g_lua.bindSingletonFunction<std::string()>("g_platform", "getOSName", &Platform::getOSName, platform);
    g_lua.bindSingletonFunction<long long(std::string)>("g_platform", "getFileModificationTime", &Platform::getFileModificationTime,
                                                        platform);
    g_lua.bindSingletonFunction<Device() const>("g_platform", "getDevice", &Platform::getDevice, platform);
    g_lua.bindSingletonFunction<std::string(DeviceType)>("g_platform", "getDeviceShortName", &Platform::getDeviceShortName, platform);
    g_lua.bindSingletonFunction<std::string(OperatingSystem)>("g_platform", "getOsShortName", &Platform::getOsShortName, platform);
    g_lua.bindSingletonFunction<bool() const>("g_platform", "isDesktop", &Platform::isDesktop, platform);
    g_lua.bindSingletonFunction<bool() const>("g_platform", "isMobile", &Platform::isMobile, platform);
    g_lua.bindSingletonFunction<bool() const>("g_platform", "isBrowser", &Platform::isBrowser, platform);
    g_lua.bindSingletonFunction<bool() const>("g_platform", "isConsole", &Platform::isConsole, platform);
    g_lua.bindSingletonFunction<bool(std::string, bool)>("g_platform", "openDir", &Platform::openDir, platform);
}

} // namespace script
