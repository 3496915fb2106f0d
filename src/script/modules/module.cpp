#include "script/modules/module.h"

#include "app/core/clock.h"
#include "app/core/logger.h"
#include "app/platform/platform.h"
#include "app/stdext/exception.h"
#include "app/stdext/raisedflag.h"
#include "app/stdext/string.h"
#include "resources/kvml/kvmlnode.h"
#include "resources/resourcemanager.h"
#include "script/luainterface.h"
#include "script/modules/modulemanager.h"

#include <algorithm>
#include <exception>
#include <unordered_set>

namespace {

// The last "." of the last path component and what follows it go.
std::string withoutExtension(const std::string& path)
{
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path;
    return path.substr(0, dot);
}

std::vector<std::string> listEntries(const KVMLNodePtr& moduleNode, std::string_view tag)
{
    std::vector<std::string> entries;
    if (const auto list = moduleNode->get(tag)) {
        for (const auto& child : list->children())
            entries.push_back(child->value<std::string>());
    }
    return entries;
}

}

Module::Module(std::string name) : m_name(std::move(name))
{
    m_sandboxRef = g_lua.newSandboxEnv();
}

Module::~Module()
{
    g_lua.unref(m_sandboxRef);
}

void Module::discover(const KVMLNodePtr& moduleNode)
{
    m_description = moduleNode->valueAt("description", "");
    m_author = moduleNode->valueAt("author", "");
    m_website = moduleNode->valueAt("website", "");
    m_version = moduleNode->valueAt("version", "");

    m_enabled = moduleNode->valueAt<bool>("enabled", true);
    m_autoLoad = moduleNode->valueAt<bool>("autoload", false);
    m_reloadable = moduleNode->valueAt<bool>("reloadable", true);
    m_sandboxed = moduleNode->valueAt<bool>("sandboxed", false);
    m_autoLoadPriority = moduleNode->valueAt<int>("autoload-priority", 9999);

    // A descriptor read again replaces what the last reading listed.
    m_devices.clear();
    m_dependencies.clear();
    m_scripts.clear();
    m_loadLaterModules.clear();

    for (const auto& entry : listEntries(moduleNode, "devices")) {
        const auto pieces = stdext::split(entry, ":");
        DeviceFilter device;
        if (!pieces.empty())
            device.type = Platform::getDeviceTypeByName(pieces[0]);
        if (pieces.size() > 1)
            device.os = Platform::getOsByName(pieces[1]);
        m_devices.push_back(device);
    }

    for (auto& name : listEntries(moduleNode, "dependencies"))
        m_dependencies.push_back(std::move(name));

    for (const auto& entry : listEntries(moduleNode, "scripts")) {
        std::string script = withoutExtension(stdext::resolve_path(entry, moduleNode->source()));
        if (!script.ends_with('*')) {
            m_scripts.push_back(std::move(script));
            continue;
        }
        script.pop_back();
        if (script.ends_with('/'))
            script.pop_back();
        for (const auto& file : g_resources.listDirectoryFiles(script, true, false, true)) {
            if (!file.ends_with(".lua"))
                continue;
            std::string listed = withoutExtension(file);
            if (std::find(m_scripts.begin(), m_scripts.end(), listed) == m_scripts.end())
                m_scripts.push_back(std::move(listed));
        }
    }

    for (auto& name : listEntries(moduleNode, "load-later"))
        m_loadLaterModules.push_back(std::move(name));

    if (const auto node = moduleNode->get("@onLoad"))
        m_onLoad = { "@" + node->source() + ":[" + node->tag() + "]", node->value<std::string>() };
    if (const auto node = moduleNode->get("@onUnload"))
        m_onUnload = { "@" + node->source() + ":[" + node->tag() + "]", node->value<std::string>() };
}

bool Module::matchesDevice() const
{
    if (m_devices.empty())
        return true;
    const Device current = g_platform.getDevice();
    return std::any_of(m_devices.begin(), m_devices.end(), [&](const DeviceFilter& device) {
        return (device.type == DeviceUnknown || device.type == current.type) &&
               (device.os == OsUnknown || device.os == current.os);
    });
}

bool Module::load()
{
    // A module reached again while it loads (a dependency that loads it
    // later) is already under way: running it again would run it twice.
    if (m_loaded || m_loading || !m_enabled)
        return true;
    if (!matchesDevice())
        return true;

    const stdext::RaisedFlag loading(m_loading);

    const int64_t start = stdext::millis();
    g_modules.setCurrentModule(self());

    try {
        setPackageLoaded(true);
        loadDependencies();
        enterSandbox();
        runScripts();
        runCode(m_onLoad);
        leaveSandbox();
    } catch (const std::exception& e) {
        setPackageLoaded(false);
        if (m_sandboxed)
            leaveSandbox();
        g_logger.error("Unable to load module '{}': {}", m_name, e.what());
        g_modules.setCurrentModule(nullptr);
        return false;
    }

    m_loaded = true;
    g_logger.debug("Loaded module '{}' ({:.2f}s)", m_name, static_cast<double>(stdext::millis() - start) / 1000.0);
    g_modules.updateModuleLoadOrder(self());

    for (const auto& laterName : m_loadLaterModules) {
        const auto later = g_modules.getModule(laterName);
        if (!later) {
            g_logger.error("Unable to find module '{}' required by '{}'", laterName, m_name);
            continue;
        }
        if (!later->isLoaded())
            later->load();
    }

    g_modules.setCurrentModule(nullptr);
    return true;
}

void Module::loadDependencies()
{
    for (const auto& dependencyName : m_dependencies) {
        if (dependencyName == m_name)
            throw stdext::exception("cannot depend on itself");
        const auto dependency = g_modules.getModule(dependencyName);
        if (!dependency)
            throw stdext::exception("dependency '{}' was not found", dependencyName);
        if (dependency->hasDependency(m_name, true))
            throw stdext::exception("dependency '{}' is recursively depending on itself", dependencyName);
        if (!dependency->isLoaded() && !dependency->load())
            throw stdext::exception("dependency '{}' has failed to load", dependencyName);
    }
}

void Module::runScripts()
{
    for (const auto& script : m_scripts) {
        g_lua.loadScript(script);
        g_lua.safeCall(0, 0);
    }
}

void Module::runCode(const std::pair<std::string, std::string>& code)
{
    if (code.second.empty())
        return;
    g_lua.loadBuffer(code.second, code.first);
    if (m_sandboxed) {
        g_lua.getRef(m_sandboxRef);
        g_lua.setEnv(-2);
    }
    g_lua.safeCall(0, 0);
}

void Module::unload()
{
    if (!m_loaded)
        return;

    try {
        enterSandbox();
        runCode(m_onUnload);
        leaveSandbox();
    } catch (const std::exception& e) {
        if (m_sandboxed)
            leaveSandbox();
        g_logger.error("Unable to unload module '{}': {}", m_name, e.what());
    }

    g_lua.getRef(m_sandboxRef);
    g_lua.clearTable(-1);
    g_lua.pop();
    setPackageLoaded(false);

    m_loaded = false;
    g_modules.updateModuleLoadOrder(self());
}

bool Module::reload()
{
    unload();
    return load();
}

bool Module::canReload()
{
    return m_reloadable && !isDependent();
}

bool Module::canUnload()
{
    return m_loaded && m_reloadable && !isDependent();
}

int Module::getSandbox(LuaInterface* lua)
{
    lua->getRef(m_sandboxRef);
    return 1;
}

bool Module::hasDependency(const std::string& name, bool recursive)
{
    if (std::find(m_dependencies.begin(), m_dependencies.end(), name) != m_dependencies.end())
        return true;
    if (!recursive)
        return false;

    // Each module is asked once, so a cycle that does not pass through the
    // asked-about module still ends.
    std::unordered_set<const Module*> visited{ this };
    std::vector<ModulePtr> pending;
    for (const auto& dependencyName : m_dependencies) {
        if (auto dependency = g_modules.getModule(dependencyName))
            pending.push_back(std::move(dependency));
    }
    while (!pending.empty()) {
        const ModulePtr module = std::move(pending.back());
        pending.pop_back();
        if (!visited.insert(module.get()).second)
            continue;
        const auto& dependencies = module->m_dependencies;
        if (std::find(dependencies.begin(), dependencies.end(), name) != dependencies.end())
            return true;
        for (const auto& dependencyName : dependencies) {
            if (auto dependency = g_modules.getModule(dependencyName))
                pending.push_back(std::move(dependency));
        }
    }
    return false;
}

bool Module::isDependent() const
{
    for (const auto& module : g_modules.getModules()) {
        if (!module->isLoaded())
            continue;
        const auto& dependencies = module->getDependencies();
        if (std::find(dependencies.begin(), dependencies.end(), m_name) != dependencies.end())
            return true;
    }
    return false;
}

void Module::setPackageLoaded(bool present)
{
    g_lua.getGlobalField("package", "loaded");
    if (present)
        g_lua.getRef(m_sandboxRef);
    else
        g_lua.pushNil();
    g_lua.setField(m_name);
    g_lua.pop();
}

void Module::enterSandbox()
{
    if (m_sandboxed)
        g_lua.setGlobalEnvironment(m_sandboxRef);
}

void Module::leaveSandbox()
{
    if (m_sandboxed)
        g_lua.setGlobalEnvironment(g_lua.getGlobalsRef());
}
