#include "script/api/framework/startupapi.h"

#include "app/core/logger.h"
#include "resources/resourcemanager.h"
#include "script/luabinder.h"
#include "script/luacallback.h"
#include "script/luainterface.h"
#include "script/luavaluecasts.h"

#include <deque>
#include <list>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace script {
namespace {

// Scripts see the file maps unordered; the engine keeps them sorted.
using FileMap = std::unordered_map<std::string, std::string>;
FileMap filesChecksums()
{
    auto files = g_resources.filesChecksums();
    return { files.begin(), files.end() };
}
std::string createArchive(const FileMap& files) { return g_resources.createArchive({ files.begin(), files.end() }); }
FileMap decompressArchive(std::string data)
{
    auto files = g_resources.decompressArchive(data);
    return { files.begin(), files.end() };
}

}

void registerResourcesApi()
{
    using Text = const std::string&;
    ResourceManager* const resources = &g_resources;
    g_lua.registerSingletonClass("g_resources");
    g_lua.bindSingletonFunction<bool(Text, bool)>("g_resources", "addSearchPath", &ResourceManager::addSearchPath, resources);
    g_lua.bindSingletonFunction<bool(Text)>("g_resources", "setupUserWriteDir", &ResourceManager::setupUserWriteDir, resources);
    g_lua.bindSingletonFunction<bool(Text, bool)>("g_resources", "setWriteDir", &ResourceManager::setWriteDir, resources);
    g_lua.bindSingletonFunction<void(Text, Text)>("g_resources", "searchAndAddPackages", &ResourceManager::searchAndAddPackages,
                                                  resources);
    g_lua.bindSingletonFunction<bool(Text)>("g_resources", "removeSearchPath", &ResourceManager::removeSearchPath, resources);
    g_lua.bindSingletonFunction<bool(Text) const>("g_resources", "fileExists", &ResourceManager::fileExists, resources);
    g_lua.bindSingletonFunction<bool(Text) const>("g_resources", "fileExistsInWorkDir", &ResourceManager::fileExistsInWorkDir,
                                                  resources);
    g_lua.bindSingletonFunction<bool(Text) const>("g_resources", "directoryExists", &ResourceManager::directoryExists, resources);
    g_lua.bindSingletonFunction<std::string(Text) const>("g_resources", "getRealDir", &ResourceManager::getRealDir, resources);
    g_lua.bindSingletonFunction<std::string() const>("g_resources", "getWorkDir", &ResourceManager::getWorkDir, resources);
    g_lua.bindSingletonFunction<bool() const>("g_resources", "isPackaged", &ResourceManager::isPackaged, resources);
    g_lua.bindSingletonFunction<std::string() const>("g_resources", "getUserDir", &ResourceManager::getUserDir, resources);
    g_lua.bindSingletonFunction<std::string() const>("g_resources", "getWriteDir", &ResourceManager::getWriteDir, resources);
    g_lua.bindSingletonFunction<std::deque<std::string>() const>("g_resources", "getSearchPaths", &ResourceManager::getSearchPaths,
                                                                 resources);
    g_lua.bindSingletonFunction<std::string(Text) const>("g_resources", "getRealPath", &ResourceManager::getRealPath, resources);
    g_lua.bindSingletonFunction<std::list<std::string>(Text, bool, bool, bool)>("g_resources", "listDirectoryFiles",
                                                                                &ResourceManager::listDirectoryFiles, resources);
    g_lua.bindSingletonFunction<std::vector<std::string>(Text, bool, bool)>("g_resources", "getDirectoryFiles",
                                                                            &ResourceManager::getDirectoryFiles, resources);
    g_lua.bindSingletonFunction<std::string(Text) const>("g_resources", "readFileContents", &ResourceManager::readFileContents,
                                                         resources);
    g_lua.bindSingletonFunction<std::string(Text) const>("g_resources", "readFileContentsFromWorkDir",
                                                         &ResourceManager::readFileContentsFromWorkDir, resources);
    g_lua.bindSingletonFunction<bool(Text, Text)>("g_resources", "writeFileContents", &ResourceManager::writeFileContents, resources);
    g_lua.bindSingletonFunction<std::string(Text, Text) const>("g_resources", "guessFilePath", &ResourceManager::guessFilePath,
                                                               resources);
    g_lua.bindSingletonFunction<bool(Text, Text) const>("g_resources", "isFileType", &ResourceManager::isFileType, resources);
    g_lua.bindSingletonFunction<std::string(Text) const>("g_resources", "getFileName", &ResourceManager::getFileName, resources);
    g_lua.bindSingletonFunction<int64_t(Text) const>("g_resources", "getFileTime", &ResourceManager::getFileTime, resources);
    g_lua.bindSingletonFunction<bool(Text)>("g_resources", "makeDir", &ResourceManager::makeDir, resources);
    g_lua.bindSingletonFunction<bool(Text)>("g_resources", "deleteFile", &ResourceManager::deleteFile, resources);
    g_lua.bindSingletonFunction<std::string(Text) const>("g_resources", "resolvePath", &ResourceManager::resolvePath, resources);
    g_lua.bindSingletonFunction<std::string(Text)>("g_resources", "fileChecksum", &ResourceManager::fileChecksum, resources);
    g_lua.bindSingletonFunction<std::string(Text) const>("g_resources", "fileSha256", &ResourceManager::fileSha256, resources);
    g_lua.bindSingletonFunction<std::string(Text) const>("g_resources", "fileSha256InWorkDir", &ResourceManager::fileSha256InWorkDir,
                                                         resources);
    // Downloads of the HTTP client turned into files, archives unpacked, client update.
    g_lua.bindSingletonFunction<bool(Text, Text, bool)>("g_resources", "writeDownloadedFile", &ResourceManager::writeDownloadedFile,
                                                        resources);
    g_lua.bindSingletonFunction<bool(Text, Text, bool)>("g_resources", "writeDownloadedFileToWorkDir",
                                                        &ResourceManager::writeDownloadedFileToWorkDir, resources);
    g_lua.bindSingletonFunction<bool(Text, Text, Text, bool)>("g_resources", "extractDownloadedArchive",
                                                              &ResourceManager::extractDownloadedArchive, resources);
    g_lua.bindSingletonFunction<bool(Text, Text, Text, bool)>("g_resources", "extractDownloadedArchiveToWorkDir",
                                                              &ResourceManager::extractDownloadedArchiveToWorkDir, resources);
    g_lua.bindSingletonFunction<bool(Text, Text, Text, bool)>("g_resources", "extractDownloadedZip",
                                                              &ResourceManager::extractDownloadedZip, resources);
    g_lua.bindSingletonFunction<bool(Text, Text)>("g_resources", "writeFileContentsToWorkDir",
                                                  &ResourceManager::writeFileContentsToWorkDir, resources);
    g_lua.bindSingletonFunction<FileMap(), ResourceManager>("g_resources", "filesChecksums", &filesChecksums);
    g_lua.bindSingletonFunction<std::string()>("g_resources", "selfChecksum", &ResourceManager::selfChecksum, resources);
    g_lua.bindSingletonFunction<void(const std::set<std::string>&)>("g_resources", "updateFiles", &ResourceManager::updateFiles,
                                                                    resources);
    g_lua.bindSingletonFunction<void(std::string)>("g_resources", "updateExecutable", &ResourceManager::updateExecutable, resources);
    g_lua.bindSingletonFunction<std::string(const FileMap&), ResourceManager>("g_resources", "createArchive", &createArchive);
    g_lua.bindSingletonFunction<FileMap(std::string), ResourceManager>("g_resources", "decompressArchive", &decompressArchive);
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
