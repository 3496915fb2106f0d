// The operations of Platform that ask the operating system, for Linux.
#include "app/platform/platform.h"

#include <utf8.h>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <system_error>
#include <thread>

extern char** environ;

namespace {

// Whole small files of /proc and the like. A process may vanish between
// the listing and the read (ESRCH): that is a failed read, never a throw.
std::optional<std::string> readFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string content;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0)
            break;
        content.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    return content;
}

std::string baseName(std::string_view path)
{
    if (const size_t slash = path.rfind('/'); slash != std::string_view::npos)
        path.remove_prefix(slash + 1);
    return std::string(path);
}

// The command name and state of a process from /proc/<pid>/stat; the name
// may hold blanks and parentheses, so it ends at the last ')'.
bool readProcessStat(const std::string& pid, std::string& name, char& state)
{
    const auto stat = readFile("/proc/" + pid + "/stat");
    if (!stat)
        return false;
    const size_t open = stat->find('(');
    const size_t close = stat->rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open || close + 2 >= stat->size())
        return false;
    name = stat->substr(open + 1, close - open - 1);
    state = (*stat)[close + 2];
    return true;
}

std::string executableName(const std::string& pid)
{
    std::error_code ec;
    const auto target = std::filesystem::read_symlink("/proc/" + pid + "/exe", ec);
    return ec ? std::string() : baseName(target.string());
}

// The first live process whose command name or executable file name is name.
pid_t findProcess(std::string_view name)
{
    if (name.empty())
        return -1;
    const std::unique_ptr<DIR, int (*)(DIR*)> proc(::opendir("/proc"), &::closedir);
    if (!proc)
        return -1;
    pid_t found = -1;
    while (const dirent* entry = ::readdir(proc.get())) {
        const std::string pid = entry->d_name;
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::string command;
        char state = 0;
        if (!readProcessStat(pid, command, state) || state == 'Z' || state == 'X')
            continue;
        if (command == name || executableName(pid) == name) {
            found = static_cast<pid_t>(std::stol(pid));
            break;
        }
    }
    return found;
}

struct stat* statPath(const std::string& path, struct stat& st)
{
    return ::stat(path.c_str(), &st) == 0 ? &st : nullptr;
}

}

void Platform::processArgs(std::vector<std::string>& args)
{
    // The kernel keeps the arguments the process was started with, also
    // those that start-up code took out of the list.
    const auto cmdline = readFile("/proc/self/cmdline");
    if (!cmdline || cmdline->empty())
        return;
    args.clear();
    std::string_view rest(*cmdline);
    while (!rest.empty()) {
        const size_t end = rest.find('\0');
        const std::string_view arg = rest.substr(0, end);
        args.emplace_back(utf8::is_valid(arg.begin(), arg.end()) ? std::string(arg) : std::string());
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
}

bool Platform::spawnProcess(std::string process, const std::vector<std::string>& args)
{
    if (process.empty())
        return false;
    // One argument vector, no shell: every argument arrives as it is.
    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(process.data());
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return false;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return false;
    }
    // The program gets none of our sockets and files, an empty signal mask
    // and default signal actions.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    sigset_t mask;
    sigemptyset(&mask);
    posix_spawnattr_setsigmask(&attributes, &mask);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : { SIGPIPE, SIGINT, SIGTERM, SIGCHLD, SIGHUP })
        sigaddset(&defaults, signal);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    const int result = posix_spawnp(&pid, process.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0)
        return false;

    // Not waited for by the caller; reaped here so that it leaves no zombie.
    try {
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
    }
    return true;
}

int Platform::getProcessId()
{
    return static_cast<int>(::getpid());
}

bool Platform::isProcessRunning(std::string_view name)
{
    return findProcess(name) > 0;
}

bool Platform::killProcess(std::string_view name)
{
    const pid_t pid = findProcess(name);
    return pid > 0 && ::kill(pid, SIGKILL) == 0;
}

bool Platform::copyFile(std::string from, std::string to)
{
    std::error_code ec;
    return std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec) && !ec;
}

bool Platform::fileExists(std::string file)
{
    struct stat st;
    return statPath(file, st) && !S_ISDIR(st.st_mode);
}

bool Platform::removeFile(std::string file)
{
    return ::unlink(file.c_str()) == 0;
}

long long Platform::getFileModificationTime(std::string file)
{
    // 100-nanosecond intervals since 1601-01-01 UTC, as the file times of the
    // engine's other builds read.
    constexpr long long SecondsFrom1601To1970 = 11644473600LL;
    struct stat st;
    if (!statPath(file, st))
        return 0;
    return (static_cast<long long>(st.st_mtim.tv_sec) + SecondsFrom1601To1970) * 10000000LL + st.st_mtim.tv_nsec / 100;
}

std::string Platform::getTempPath()
{
    std::string path;
    if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp == '/')
        path = tmp;
    else
        path = "/tmp";
    if (!path.ends_with('/'))
        path += '/';
    return path;
}

std::string Platform::getCurrentDir()
{
    std::error_code ec;
    std::string path = std::filesystem::current_path(ec).string();
    if (ec)
        return {};
    if (!path.ends_with('/'))
        path += '/';
    return path;
}

std::string Platform::getCPUName()
{
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        if (!line.starts_with("model name"))
            continue;
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        const size_t start = line.find_first_not_of(" \t", colon + 1);
        return start == std::string::npos ? std::string() : line.substr(start);
    }
    return {};
}

double Platform::getTotalSystemMemory()
{
    struct sysinfo info;
    if (::sysinfo(&info) != 0)
        return 0;
    return static_cast<double>(info.totalram) * info.mem_unit;
}

double Platform::getMemoryUsage()
{
    const auto statm = readFile("/proc/self/statm");
    if (!statm)
        return 0;
    std::istringstream in(*statm);
    long long size = 0;
    long long resident = 0;
    if (!(in >> size >> resident))
        return 0;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE));
}

std::string Platform::getOSName()
{
    return "Linux";
}
