#include "updater/relaunch.h"

#include "app/platform/platform.h"
#include "updater/fs.h"

#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <string_view>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace qen::updater {

bool relaunchExecutable(const std::string& path, const std::vector<std::string>& arguments)
{
    if (path.empty())
        return false;
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const std::string folder = parentDirectory(path);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return false;
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return false;
    }
    bool prepared = posix_spawn_file_actions_addchdir_np(&actions, folder.c_str()) == 0
                    && posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1) == 0;
    // The new build starts with an empty signal mask and default actions,
    // whatever this process had set.
    sigset_t mask;
    sigemptyset(&mask);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : { SIGPIPE, SIGINT, SIGTERM, SIGCHLD, SIGHUP })
        sigaddset(&defaults, signal);
    prepared = prepared && posix_spawnattr_setsigmask(&attributes, &mask) == 0
               && posix_spawnattr_setsigdefault(&attributes, &defaults) == 0
               && posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;

    pid_t pid = -1;
    const int result = prepared ? posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), environ) : -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0)
        return false;

    // Reaped here, should this process outlive it, so that it leaves no zombie.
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

void openInShell(const std::string& address)
{
    const std::string_view text = address;
    if (!text.starts_with("https://") && !text.starts_with("http://"))
        return;
    g_platform.openUrl(address, true);
}

} // namespace qen::updater
