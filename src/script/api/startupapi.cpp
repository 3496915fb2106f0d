#include "script/api/startupapi.h"

#include "app/core/logger.h"
#include "resources/resourcemanager.h"
#include "script/luabinder.h"
#include "script/luacallback.h"
#include "script/luainterface.h"
#include "script/luavaluecasts.h"

#include <set>
#include <string>

namespace script {
namespace {

template<typename F>
void bindResources(std::string_view name, F&& function)
{
    g_lua.bindSingletonFunction("g_resources", name, std::forward<F>(function));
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

// Downloads of the HTTP client turned into files, archives unpacked, client update.
void registerDownloads()
{
    bindResources("writeDownloadedFile", [](LuaInterface* lua) {
        return pushBoolean(lua, g_resources.writeDownloadedFile(lua->toString(1), lua->toString(2), lua->toBoolean(3)));
    });
    bindResources("writeDownloadedFileToWorkDir", [](LuaInterface* lua) {
        return pushBoolean(lua, g_resources.writeDownloadedFileToWorkDir(lua->toString(1), lua->toString(2), lua->toBoolean(3)));
    });
    bindResources("extractDownloadedArchive", [](LuaInterface* lua) {
        return pushBoolean(lua, g_resources.extractDownloadedArchive(lua->toString(1), lua->toString(2), lua->toString(3),
                                                                     lua->toBoolean(4)));
    });
    bindResources("extractDownloadedZip", [](LuaInterface* lua) {
        return pushBoolean(lua, g_resources.extractDownloadedZip(lua->toString(1), lua->toString(2), lua->toString(3),
                                                                 lua->toBoolean(4)));
    });
    bindResources("extractDownloadedArchiveToWorkDir", [](LuaInterface* lua) {
        return pushBoolean(lua, g_resources.extractDownloadedArchiveToWorkDir(lua->toString(1), lua->toString(2),
                                                                              lua->toString(3), lua->toBoolean(4)));
    });
    bindResources("writeFileContentsToWorkDir", [](LuaInterface* lua) {
        return pushBoolean(lua, g_resources.writeFileContentsToWorkDir(lua->toString(1), lua->toString(2)));
    });
    bindResources("updateFiles", [](LuaInterface* lua) {
        g_resources.updateFiles(lua->castValue<std::set<std::string>>(1));
        return 0;
    });
    bindResources("updateExecutable", [](LuaInterface* lua) {
        g_resources.updateExecutable(lua->toString(1));
        return 0;
    });
    // The decompressed bytes, or nil when they cannot be had (the reason is logged).
    bindResources("decompressLzma", [](LuaInterface* lua) {
        std::string output;
        if (g_resources.decompressLzma(lua->toString(1), output))
            lua->pushString(output);
        else
            lua->pushNil();
        return 1;
    });
}

}

void registerResourcesApi()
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
    registerDownloads();
}

void registerLoggerApi()
{
    using OnLog = const Logger::OnLogCallback&;
    g_lua.registerSingletonClass("g_logger");
    g_lua.bindSingletonFunction<void(Fw::LogLevel, std::string_view)>("g_logger", "log", &Logger::log, &g_logger);
    g_lua.bindSingletonFunction<void()>("g_logger", "fireOldMessages", &Logger::fireOldMessages, &g_logger);
    g_lua.bindSingletonFunction<void(std::string_view)>("g_logger", "setLogFile", &Logger::setLogFile, &g_logger);
    g_lua.bindSingletonFunction<void(OnLog)>("g_logger", "setOnLog", &Logger::setOnLog, &g_logger);
    g_lua.bindSingletonFunction<void(std::string_view), Logger>("g_logger", "debug", &Logger::debug, &g_logger);
    g_lua.bindSingletonFunction<void(std::string_view), Logger>("g_logger", "info", &Logger::info, &g_logger);
    g_lua.bindSingletonFunction<void(std::string_view), Logger>("g_logger", "warning", &Logger::warning, &g_logger);
    g_lua.bindSingletonFunction<void(std::string_view), Logger>("g_logger", "error", &Logger::error, &g_logger);
    g_lua.bindSingletonFunction<void(std::string_view)>("g_logger", "fatal", &Logger::logFatal, &g_logger);
    g_lua.bindSingletonFunction<void(Fw::LogLevel)>("g_logger", "setLevel", &Logger::setLevel, &g_logger);
    g_lua.bindSingletonFunction<Fw::LogLevel() const>("g_logger", "getLevel", &Logger::getLevel, &g_logger);
}

void registerStartupApi()
{
    registerResourcesApi();
    registerLoggerApi();
}

}
