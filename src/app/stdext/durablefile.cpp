#include "app/stdext/durablefile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace stdext {

bool sync_directory(const std::filesystem::path& directory, std::string* error)
{
    const std::filesystem::path folder = directory.empty() ? std::filesystem::path(".") : directory;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = std::strerror(errno);
        return false;
    }
    const bool synced = ::fsync(fd) == 0;
    if (!synced && error)
        *error = std::strerror(errno);
    ::close(fd);
    return synced;
}

bool process_is_gone(long pid)
{
    if (pid <= 0 || pid != static_cast<pid_t>(pid))
        return false;
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}
