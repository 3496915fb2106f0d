#include "app/platform/platform.h"

#include "app/core/eventdispatcher.h"
#include "app/core/logger.h"

#include <array>
#include <filesystem>
#include <system_error>
#include <utility>

Platform g_platform;

namespace {

constexpr std::array<std::pair<DeviceType, std::string_view>, 3> DeviceNames{ {
    { DeviceDesktop, "desktop" },
    { DeviceMobile, "mobile" },
    { DeviceConsole, "console" },
} };

constexpr std::array<std::pair<OperatingSystem, std::string_view>, 5> OsNames{ {
    { OsWindows, "windows" },
    { OsLinux, "linux" },
    { OsMacOS, "macos" },
    { OsAndroid, "android" },
    { OsiOS, "ios" },
} };

template<typename Table, typename Key>
std::string nameOf(const Table& table, Key key)
{
    for (const auto& [value, name] : table)
        if (value == key)
            return std::string(name);
    return {};
}

template<typename Key, typename Table>
Key valueOf(const Table& table, std::string_view name)
{
    for (const auto& [value, entry] : table)
        if (entry == name)
            return value;
    return Key{};
}

constexpr int DeferredOpenDelay = 50;

bool isWebAddress(std::string_view url)
{
    return url.starts_with("http://") || url.starts_with("https://");
}

}

void Platform::init(std::vector<std::string>& args)
{
    processArgs(args);
    m_device = Device{ DeviceDesktop, OsLinux };
}

std::string Platform::getDeviceShortName(DeviceType type)
{
    return nameOf(DeviceNames, type == DeviceUnknown ? m_device.type : type);
}

std::string Platform::getOsShortName(OperatingSystem os)
{
    return nameOf(OsNames, os == OsUnknown ? m_device.os : os);
}

DeviceType Platform::getDeviceTypeByName(std::string_view name)
{
    return valueOf<DeviceType>(DeviceNames, name);
}

OperatingSystem Platform::getOsByName(std::string_view name)
{
    return valueOf<OperatingSystem>(OsNames, name);
}

std::string Platform::traceback(std::string_view where)
{
    std::string text("\nat:\n\t[C++]: ");
    text += where;
    return text;
}

bool Platform::openUrl(std::string url, bool now)
{
    if (url.find("http://") == std::string::npos && url.find("https://") == std::string::npos)
        url.insert(0, "http://");
    // Anything but a web address would let a script open local files or
    // other handlers through the desktop.
    if (!isWebAddress(url)) {
        g_logger.warning("Refusing to open '{}': not an http or https address", url);
        return false;
    }
    return launch({ "xdg-open", std::move(url) }, now);
}

bool Platform::openDir(std::string path, bool now)
{
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_directory(path, ec)) {
        g_logger.warning("Refusing to open '{}': not an existing directory", path);
        return false;
    }
    // An absolute path never reads as an option of the opener.
    const auto absolute = std::filesystem::absolute(path, ec);
    if (ec)
        return false;
    return launch({ "xdg-open", absolute.string() }, now);
}

void Platform::setLauncher(Launcher launcher)
{
    m_launcher = std::move(launcher);
}

bool Platform::launch(const std::vector<std::string>& argv, bool now)
{
    Launcher launcher = m_launcher;
    if (!launcher)
        launcher = [this](const std::vector<std::string>& a) {
            return spawnProcess(a.front(), std::vector<std::string>(a.begin() + 1, a.end()));
        };
    if (now)
        return launcher(argv);
    // Later, from the processing thread, so that the caller is not held up.
    g_dispatcher.scheduleEvent([launcher = std::move(launcher), argv] { launcher(argv); }, DeferredOpenDelay);
    return true;
}
