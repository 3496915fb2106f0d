#include "script/modules/modulemanager.h"

#include "app/core/logger.h"
#include "resources/kvml/kvmldocument.h"
#include "resources/qennative.h"
#include "resources/resourcemanager.h"

#include <physfs.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <sstream>
#include <vector>

ModuleManager g_modules;

namespace {

// The virtual root joins every search-path entry, so its listing names no
// culprit: the entries that are not folders on disk that list, else all.
std::string unlistableRoot()
{
    std::vector<std::string> entries;
    char** list = PHYSFS_getSearchPath();
    for (char** entry = list; entry && *entry; ++entry)
        entries.emplace_back(*entry);
    PHYSFS_freeList(list);
    std::vector<std::string> suspects;
    for (const auto& entry : entries) {
        std::error_code ec;
        if (std::filesystem::directory_iterator(entry, ec); ec)
            suspects.push_back(entry);
    }
    std::string named;
    for (const auto& entry : suspects.empty() ? entries : suspects)
        named += (named.empty() ? "" : "', '") + entry;
    return named.empty() ? std::string("/") : named;
}

}

void ModuleManager::discoverModules()
{
    m_autoLoadModules.clear();

    std::string error;
    const auto folders = g_resources.listDirectoryNames("/", error);
    if (!folders) {
        g_logger.error("Unable to list the module folders in '{}': {}", unlistableRoot(), error);
        return;
    }
    for (const auto& folder : *folders) {
        if (!g_resources.directoryExists("/" + folder))
            continue;
        const auto files = g_resources.listDirectoryNames("/" + folder, error);
        if (!files) {
            g_logger.error("Unable to list the module folder '{}/{}': {}", g_resources.getRealDir("/" + folder), folder,
                           error);
            continue;
        }
        for (const auto& file : *files) {
            if (!file.ends_with(".kvmod"))
                continue;
            const std::string path = "/" + folder + "/" + file;
            // The checked bytes are the parsed bytes.
            std::string readError;
            const auto content = g_qen.readVerifiedModuleFile(path, &readError);
            if (!content) {
                if (!readError.empty())
                    g_logger.error("qen: module file /{}/{} cannot be read, skipped: {}", folder, file, readError);
                else
                    g_logger.warning("qen: module file not in modules.lock, skipped: /{}/{}", folder, file);
                continue;
            }
            const auto module = discoverModule(path, *content);
            if (module && module->isAutoLoad())
                m_autoLoadModules.emplace(module->getAutoLoadPriority(), module);
        }
    }
}

template<typename ReadDocument>
ModulePtr ModuleManager::discover(const std::string& moduleFile, ReadDocument&& readDocument)
{
    try {
        const KVMLDocumentPtr doc = readDocument();
        const KVMLNodePtr moduleNode = doc->at("Module");
        const std::string name = moduleNode->at("name")->value<std::string>();

        if (auto existing = getModule(name)) {
            // Another descriptor must not slip its scripts into a module.
            const auto origin = m_moduleFiles.find(name);
            if (origin != m_moduleFiles.end() && origin->second != moduleFile) {
                g_logger.error("Unable to discover module from file '{}': module '{}' is already discovered from '{}'",
                               moduleFile, name, origin->second);
                return nullptr;
            }
            existing->discover(moduleNode);
            return existing;
        }
        auto module = std::make_shared<Module>(name);
        module->discover(moduleNode);
        m_modules.push_back(module);
        m_moduleFiles[name] = moduleFile;
        return module;
    } catch (const std::exception& e) {
        g_logger.error("Unable to discover module from file '{}': {}", moduleFile, e.what());
        return nullptr;
    }
}

ModulePtr ModuleManager::discoverModule(const std::string& moduleFile)
{
    return discover(moduleFile, [&] { return KVMLDocument::parse(moduleFile); });
}

ModulePtr ModuleManager::discoverModule(const std::string& moduleFile, const std::string& content)
{
    return discover(moduleFile, [&] {
        std::istringstream in(content);
        return KVMLDocument::parse(in, moduleFile);
    });
}

void ModuleManager::autoLoadModules(int maxPriority)
{
    for (const auto& [priority, module] : m_autoLoadModules) {
        if (priority > maxPriority)
            break;
        module->load();
    }
}

void ModuleManager::ensureModuleLoaded(const std::string& moduleName)
{
    const auto module = getModule(moduleName);
    if (!module || !module->load())
        g_logger.fatal("Unable to load '{}' module", moduleName);
}

void ModuleManager::unloadModules()
{
    for (const auto& module : getModules())
        module->unload();
}

void ModuleManager::reloadModules()
{
    std::deque<ModulePtr> toLoad;
    for (int pass = 0; pass < 10; ++pass) {
        for (const auto& module : getModules()) {
            if (module->isLoaded() && module->canUnload()) {
                module->unload();
                toLoad.push_front(module);
            }
        }
    }
    for (const auto& module : toLoad)
        module->load();
}

void ModuleManager::clear()
{
    stopAutoReload();
    m_modules.clear();
    m_moduleFiles.clear();
    m_autoLoadModules.clear();
    m_currentModule.reset();
}

ModulePtr ModuleManager::getModule(const std::string& moduleName) const
{
    for (const auto& module : m_modules) {
        if (module->getName() == moduleName)
            return module;
    }
    return nullptr;
}

void ModuleManager::updateModuleLoadOrder(const ModulePtr& module)
{
    const auto it = std::find(m_modules.begin(), m_modules.end(), module);
    if (it != m_modules.end())
        m_modules.erase(it);
    if (module->isLoaded())
        m_modules.push_front(module);
    else
        m_modules.push_back(module);
}
