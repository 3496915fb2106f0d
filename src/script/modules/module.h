#pragma once

#include "app/const.h"
#include "resources/kvml/declarations.h"
#include "script/declarations.h"
#include "script/luaobject.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class Module;
using ModulePtr = std::shared_ptr<Module>;

// One script module, made from its ".kvmod" descriptor: loads its
// dependencies, scripts and load code, unloads and reloads.
class Module : public LuaObject
{
public:
    struct DeviceFilter
    {
        DeviceType type{ DeviceUnknown };
        OperatingSystem os{ OsUnknown };
    };

    explicit Module(std::string name);
    ~Module() override;

    bool load();
    void unload();
    bool reload();

    bool canReload();
    bool canUnload();
    bool isLoaded() const { return m_loaded; }
    bool isEnabled() const { return m_enabled; }
    bool isReloadable() const { return m_reloadable; }
    bool isSandboxed() const { return m_sandboxed; }
    bool isAutoLoad() const { return m_autoLoad; }
    int getAutoLoadPriority() const { return m_autoLoadPriority; }
    std::string getName() const { return m_name; }
    std::string getDescription() const { return m_description; }
    std::string getAuthor() const { return m_author; }
    std::string getWebsite() const { return m_website; }
    std::string getVersion() const { return m_version; }
    // Pushes the sandbox table.
    // Pushes the sandbox table: one value.
    int getSandbox(LuaInterface* lua);

    const std::vector<std::string>& getDependencies() const { return m_dependencies; }
    const std::vector<std::string>& getScripts() const { return m_scripts; }
    const std::vector<std::string>& getLoadLaterModules() const { return m_loadLaterModules; }
    const std::vector<DeviceFilter>& getDevices() const { return m_devices; }
    const std::pair<std::string, std::string>& getLoadCode() const { return m_onLoad; }
    const std::pair<std::string, std::string>& getUnloadCode() const { return m_onUnload; }

    // Fills the module from the descriptor's "Module" node; conversion
    // errors leave as exceptions.
    void discover(const KVMLNodePtr& moduleNode);
    bool hasDependency(const std::string& name, bool recursive = false);
    // A loaded module lists this one among its direct dependencies.
    bool isDependent() const;

private:
    bool matchesDevice() const;
    void loadDependencies();
    void runScripts();
    void runCode(const std::pair<std::string, std::string>& code);
    void setPackageLoaded(bool present);
    void enterSandbox();
    void leaveSandbox();
    ModulePtr self() { return std::static_pointer_cast<Module>(shared_from_this()); }

    bool m_enabled{ true };
    bool m_loaded{ false };
    bool m_loading{ false };
    bool m_autoLoad{ false };
    bool m_reloadable{ false };
    bool m_sandboxed{ false };
    int32_t m_autoLoadPriority{ 0 };
    int m_sandboxRef{ -1 };
    std::pair<std::string, std::string> m_onLoad;
    std::pair<std::string, std::string> m_onUnload;
    std::string m_name;
    std::string m_description;
    std::string m_author;
    std::string m_website;
    std::string m_version;
    std::vector<std::string> m_dependencies;
    std::vector<std::string> m_scripts;
    std::vector<std::string> m_loadLaterModules;
    std::vector<DeviceFilter> m_devices;
};
