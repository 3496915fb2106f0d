#include "app/core/clock.h"
#include "app/core/eventdispatcher.h"
#include "app/platform/platform.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class TempDir
{
public:
    TempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "qen-platform-XXXXXX").string();
        m_path = ::mkdtemp(pattern.data());
    }
    ~TempDir() { fs::remove_all(m_path); }
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// Waits for a condition that another process brings about; gives up after a
// generous deadline so that a fault fails the test instead of hanging it.
template<typename Condition>
bool eventually(Condition&& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

std::vector<std::string> splitNulEnded(const std::string& text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1)
        parts.push_back(text.substr(start, end - start));
    return parts;
}

TEST(PlatformSpawn, ArgumentsArriveByteExact)
{
    TempDir dir;
    const fs::path out = dir.path() / "args";
    const std::vector<std::string> args = {
        "with blank", "\"double quoted\"", "it's", "-leading-dash", "--flag=a b", "",
        "$HOME `id` ; rm -rf x | y && z", "back\\slash", "tab\there\nnewline", "ünïcödé", "*",
    };
    std::vector<std::string> spawned = { "record", out.string() };
    spawned.insert(spawned.end(), args.begin(), args.end());

    ASSERT_TRUE(g_platform.spawnProcess(QEN_SPAWN_HELPER, spawned));
    ASSERT_TRUE(eventually([&] { return fs::exists(out); }));
    EXPECT_EQ(splitNulEnded(readAll(out)), args);
}

TEST(PlatformSpawn, NoArgumentsAndMissingPrograms)
{
    TempDir dir;
    const fs::path out = dir.path() / "args";
    ASSERT_TRUE(g_platform.spawnProcess(QEN_SPAWN_HELPER, { "record", out.string() }));
    ASSERT_TRUE(eventually([&] { return fs::exists(out); }));
    EXPECT_EQ(readAll(out), "");

    EXPECT_FALSE(g_platform.spawnProcess((dir.path() / "no-such-program").string(), {}));
    EXPECT_FALSE(g_platform.spawnProcess("qen-no-such-program-on-the-path", {}));
    EXPECT_FALSE(g_platform.spawnProcess("", {}));
}

TEST(PlatformProcess, FindsAndKillsAProcessByName)
{
    TempDir dir;
    // A name of its own, so that no other test's process can match.
    const std::string name = "qenw" + std::to_string(::getpid());
    const fs::path program = dir.path() / name;
    fs::copy_file(QEN_SPAWN_HELPER, program);

    EXPECT_FALSE(g_platform.isProcessRunning(name));
    EXPECT_FALSE(g_platform.killProcess(name));
    ASSERT_TRUE(g_platform.spawnProcess(program.string(), { "wait", "60" }));
    EXPECT_TRUE(g_platform.isProcessRunning(name));
    EXPECT_TRUE(g_platform.killProcess(name));
    // Reaped by the platform, so it leaves no zombie that still matches.
    EXPECT_TRUE(eventually([&] { return !g_platform.isProcessRunning(name); }));
    EXPECT_FALSE(g_platform.isProcessRunning(""));
}

TEST(PlatformProcess, TheScanSkipsProcessesThatEndWhileItRuns)
{
    // Children that end and are reaped while /proc is listed: their stat
    // files vanish between the listing and the read.
    std::atomic<bool> done{ false };
    std::vector<std::thread> churn;
    for (int thread = 0; thread < 3; ++thread) {
        churn.emplace_back([&done] {
            for (int round = 0; round < 20000 && !done.load(); ++round) {
                const pid_t child = ::fork();
                if (child == 0)
                    ::_exit(0);
                if (child > 0)
                    ::waitpid(child, nullptr, 0);
            }
        });
    }
    const auto openFiles = [] {
        return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
    };
    const auto filesBefore = openFiles();
    const std::string name = "qen-none-" + std::to_string(::getpid());
    for (int scan = 0; scan < 200; ++scan) {
        EXPECT_NO_THROW(EXPECT_FALSE(g_platform.isProcessRunning(name)));
        EXPECT_NO_THROW(EXPECT_FALSE(g_platform.killProcess(name)));
    }
    done = true;
    for (auto& thread : churn)
        thread.join();
    EXPECT_EQ(openFiles(), filesBefore) << "a directory handle of /proc was left open";
}

class PlatformOpen : public testing::Test
{
protected:
    void SetUp() override
    {
        g_platform.setLauncher([this](const std::vector<std::string>& argv) {
            m_launched.push_back(argv);
            return true;
        });
    }
    void TearDown() override { g_platform.setLauncher(nullptr); }

    std::vector<std::vector<std::string>> m_launched;
};

TEST_F(PlatformOpen, UrlsOpenOnlyAsWebAddresses)
{
    struct Case
    {
        std::string url;
        std::optional<std::string> opened;
    };
    const Case cases[] = {
        { "example.com/page", "http://example.com/page" },
        { "https://example.com/a b", "https://example.com/a b" },
        { "http://example.com", "http://example.com" },
        { "HTTPS://example.com", "http://HTTPS://example.com" },
        { "javascript:alert(1)", "http://javascript:alert(1)" },
        { "-help", "http://-help" },
        { "", "http://" },
        // Holding a web scheme somewhere is no reason to open something else.
        { "file:///etc/passwd#https://x", std::nullopt },
        { "ftp://host/http://x", std::nullopt },
        { "mailto:a@b?https://x", std::nullopt },
        { " https://example.com", std::nullopt },
        { "--new-window https://x", std::nullopt },
        { "xhttp://example.com", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        m_launched.clear();
        EXPECT_EQ(g_platform.openUrl(c.url, true), c.opened.has_value());
        if (c.opened) {
            ASSERT_EQ(m_launched.size(), 1u);
            EXPECT_EQ(m_launched[0], (std::vector<std::string>{ "xdg-open", *c.opened }));
        } else {
            EXPECT_TRUE(m_launched.empty());
        }
    }
}

TEST_F(PlatformOpen, DirectoriesOpenOnlyWhenTheyExist)
{
    TempDir dir;
    fs::create_directory(dir.path() / "-dash");
    std::ofstream(dir.path() / "file") << "x";
    const fs::path previous = fs::current_path();
    fs::current_path(dir.path());

    struct Case
    {
        std::string path;
        std::optional<std::string> opened;
    };
    const Case cases[] = {
        { dir.path().string(), dir.path().string() },
        { "-dash", (dir.path() / "-dash").string() },
        { (dir.path() / "file").string(), std::nullopt },
        { (dir.path() / "missing").string(), std::nullopt },
        { "", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        m_launched.clear();
        EXPECT_EQ(g_platform.openDir(c.path, true), c.opened.has_value());
        if (c.opened) {
            ASSERT_EQ(m_launched.size(), 1u);
            EXPECT_EQ(m_launched[0], (std::vector<std::string>{ "xdg-open", *c.opened }));
        } else {
            EXPECT_TRUE(m_launched.empty());
        }
    }
    fs::current_path(previous);
}

TEST_F(PlatformOpen, DeferredOpeningWaitsFiftyMillisecondsForTheDispatcher)
{
    TempDir dir;
    int64_t now = 7000000;
    const auto advanceMs = [&](int64_t ms) {
        now += ms * 1000;
        g_clock.pinForTesting(now);
        g_clock.update();
    };
    advanceMs(0);
    g_dispatcher.init();
    g_dispatcher.poll();

    EXPECT_TRUE(g_platform.openUrl("example.com", false));
    EXPECT_TRUE(g_platform.openDir(dir.path().string(), false));
    EXPECT_FALSE(g_platform.openUrl("file:///etc/passwd#https://x", false));
    EXPECT_FALSE(g_platform.openDir((dir.path() / "missing").string(), false));
    g_dispatcher.poll();
    advanceMs(49);
    g_dispatcher.poll();
    EXPECT_TRUE(m_launched.empty());

    advanceMs(1);
    g_dispatcher.poll();
    EXPECT_EQ(m_launched, (std::vector<std::vector<std::string>>{ { "xdg-open", "http://example.com" },
                                                                  { "xdg-open", dir.path().string() } }));
    g_clock.pinForTesting(-1);
    g_clock.update();
}

TEST(PlatformDevice, NamesAndKinds)
{
    const Device saved = g_platform.getDevice();
    EXPECT_EQ(saved.type, DeviceDesktop);
    EXPECT_EQ(saved.os, OsLinux);
    EXPECT_EQ(g_platform.getOsShortName(), "linux");
    EXPECT_EQ(g_platform.getDeviceShortName(), "desktop");
    EXPECT_TRUE(g_platform.isDesktop());

    EXPECT_EQ(g_platform.getDeviceShortName(DeviceConsole), "console");
    EXPECT_EQ(g_platform.getDeviceShortName(DeviceBrowser), "");
    EXPECT_EQ(g_platform.getOsShortName(OsiOS), "ios");
    g_platform.setDevice({ DeviceBrowser, OsUnknown });
    EXPECT_EQ(g_platform.getDeviceShortName(DeviceUnknown), "");
    EXPECT_EQ(g_platform.getOsShortName(OsUnknown), "");
    EXPECT_TRUE(g_platform.isBrowser());
    EXPECT_FALSE(g_platform.isDesktop());
    g_platform.setDevice(saved);

    struct Case
    {
        std::string_view name;
        DeviceType device;
        OperatingSystem os;
    };
    const Case cases[] = {
        { "mobile", DeviceMobile, OsUnknown },
        { "Mobile", DeviceUnknown, OsUnknown },
        { "desktop", DeviceDesktop, OsUnknown },
        { "linux", DeviceUnknown, OsLinux },
        { "Linux", DeviceUnknown, OsUnknown },
        { "macos", DeviceUnknown, OsMacOS },
        { "browser", DeviceUnknown, OsUnknown },
        { "", DeviceUnknown, OsUnknown },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Platform::getDeviceTypeByName(c.name), c.device);
        EXPECT_EQ(Platform::getOsByName(c.name), c.os);
    }
}

TEST(PlatformFiles, RealPathOperations)
{
    TempDir dir;
    const std::string file = (dir.path() / "a.txt").string();
    const std::string copy = (dir.path() / "b.txt").string();
    std::ofstream(file) << "first";
    std::ofstream(copy) << "to be overwritten";

    EXPECT_TRUE(g_platform.fileExists(file));
    EXPECT_FALSE(g_platform.fileExists(dir.path().string()));
    EXPECT_FALSE(g_platform.fileExists(file + ".missing"));

    EXPECT_TRUE(g_platform.copyFile(file, copy));
    EXPECT_EQ(readAll(copy), "first");
    EXPECT_FALSE(g_platform.copyFile(file + ".missing", copy));
    EXPECT_FALSE(g_platform.copyFile(dir.path().string(), copy));

    // 2021-01-01 00:00:00.5 UTC in 100 ns steps since 1601.
    const timespec times[2] = { { 1609459200, 500000000 }, { 1609459200, 500000000 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    EXPECT_EQ(g_platform.getFileModificationTime(file), 132539328005000000LL);
    EXPECT_EQ(g_platform.getFileModificationTime(file + ".missing"), 0);

    EXPECT_TRUE(g_platform.removeFile(copy));
    EXPECT_FALSE(g_platform.fileExists(copy));
    EXPECT_FALSE(g_platform.removeFile(copy));
    EXPECT_FALSE(g_platform.removeFile(dir.path().string()));
}

TEST(PlatformFiles, CurrentAndTemporaryDirectoriesEndWithASlash)
{
    TempDir dir;
    const fs::path previous = fs::current_path();
    fs::current_path(dir.path());
    EXPECT_EQ(g_platform.getCurrentDir(), fs::current_path().string() + "/");
    fs::current_path("/");
    EXPECT_EQ(g_platform.getCurrentDir(), "/");
    fs::current_path(previous);

    const char* saved = std::getenv("TMPDIR");
    const std::string savedValue = saved ? saved : "";
    ::setenv("TMPDIR", dir.path().c_str(), 1);
    EXPECT_EQ(g_platform.getTempPath(), dir.path().string() + "/");
    ::setenv("TMPDIR", "relative", 1);
    EXPECT_EQ(g_platform.getTempPath(), "/tmp/");
    saved ? ::setenv("TMPDIR", savedValue.c_str(), 1) : ::unsetenv("TMPDIR");
}

TEST(PlatformFacts, SystemAndProcess)
{
    EXPECT_EQ(g_platform.getOSName(), "Linux");
    EXPECT_EQ(g_platform.getProcessId(), ::getpid());
    EXPECT_EQ(g_platform.traceback(""), "\nat:\n\t[C++]: ");
    EXPECT_EQ(g_platform.traceback("Logger::traceError"), "\nat:\n\t[C++]: Logger::traceError");

    const double total = g_platform.getTotalSystemMemory();
    const double used = g_platform.getMemoryUsage();
    EXPECT_GT(total, 0);
    EXPECT_GT(used, 0);
    EXPECT_LT(used, total);

    if (readAll("/proc/cpuinfo").find("model name") != std::string::npos) {
        const std::string cpu = g_platform.getCPUName();
        EXPECT_FALSE(cpu.empty());
        EXPECT_EQ(cpu.find('\n'), std::string::npos);
        EXPECT_NE(cpu.front(), ' ');
    }
}

TEST(PlatformFacts, ArgumentsComeBackFromTheProcess)
{
    std::vector<std::string> args = { "taken", "apart" };
    g_platform.processArgs(args);
    ASSERT_FALSE(args.empty());
    EXPECT_EQ(fs::path(args[0]).filename(), "test_app");
}

}
