#pragma once

#include "script/modules/module.h"

#include <deque>
#include <map>
#include <memory>
#include <string>

class ScheduledEvent;

// Finds the module descriptors of the virtual file system against the
// module lock list, keeps every module and loads, unloads and reloads them.
class ModuleManager
{
public:
    void discoverModules();
    ModulePtr discoverModule(const std::string& moduleFile);
    // Parses the given bytes as the descriptor at that path.
    ModulePtr discoverModule(const std::string& moduleFile, const std::string& content);
    void autoLoadModules(int maxPriority);
    void ensureModuleLoaded(const std::string& moduleName);
    void unloadModules();
    void reloadModules();
    void clear();

    ModulePtr getModule(const std::string& moduleName) const;
    std::deque<ModulePtr> getModules() const { return m_modules; }
    ModulePtr getCurrentModule() const { return m_currentModule; }

    void setCurrentModule(const ModulePtr& module) { m_currentModule = module; }
    void updateModuleLoadOrder(const ModulePtr& module);

    // Watches the files of every reloadable module and reloads a module
    // shortly after one of them changes on disk; a second call does nothing.
    void enableAutoReload();
    bool isAutoReloadEnabled() const { return m_autoReloadEnabled; }

private:
    template<typename ReadDocument>
    ModulePtr discover(const std::string& moduleFile, ReadDocument&& readDocument);
    void stopAutoReload();

    std::deque<ModulePtr> m_modules;
    // The descriptor each module was discovered from, by module name.
    std::map<std::string, std::string> m_moduleFiles;
    std::multimap<int, ModulePtr> m_autoLoadModules;
    ModulePtr m_currentModule;
    bool m_autoReloadEnabled{ false };
    std::shared_ptr<ScheduledEvent> m_autoReloadEvent;
};

extern ModuleManager g_modules;
