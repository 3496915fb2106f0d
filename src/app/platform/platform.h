#pragma once

#include "app/const.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct Device
{
    DeviceType type{ DeviceDesktop };
    OperatingSystem os{ OsLinux };
};

class Platform
{
public:
    // Starts a program from its argument vector (program first) without
    // waiting for it; true when it started. Replaceable so that tests can
    // watch what the desktop openers would start.
    using Launcher = std::function<bool(const std::vector<std::string>& argv)>;

    void init(std::vector<std::string>& args);
    void processArgs(std::vector<std::string>& args);

    bool spawnProcess(std::string process, const std::vector<std::string>& args);
    int getProcessId();
    bool isProcessRunning(std::string_view name);
    bool killProcess(std::string_view name);

    bool copyFile(std::string from, std::string to);
    bool fileExists(std::string file);
    bool removeFile(std::string file);
    long long getFileModificationTime(std::string file);
    std::string getTempPath();
    std::string getCurrentDir();

    bool openUrl(std::string url, bool now = false);
    bool openDir(std::string path, bool now = false);

    std::string getCPUName();
    double getTotalSystemMemory();
    double getMemoryUsage();
    std::string getOSName();

    Device getDevice() const { return m_device; }
    void setDevice(Device device) { m_device = device; }
    std::string getDeviceShortName(DeviceType type = DeviceUnknown);
    std::string getOsShortName(OperatingSystem os = OsUnknown);
    bool isDesktop() const { return m_device.type == DeviceDesktop; }
    bool isMobile() const { return m_device.type == DeviceMobile; }
    bool isBrowser() const { return m_device.type == DeviceBrowser; }
    bool isConsole() const { return m_device.type == DeviceConsole; }

    static DeviceType getDeviceTypeByName(std::string_view name);
    static OperatingSystem getOsByName(std::string_view name);

    std::string traceback(std::string_view where);

    void setLauncher(Launcher launcher);

private:
    bool launch(const std::vector<std::string>& argv, bool now);

    Device m_device;
    Launcher m_launcher;
};

extern Platform g_platform;
