#include "updater/installlock.h"

#include <cerrno>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace qen::updater {

namespace {

constexpr int RetryMs = 20;

} // namespace

InstallLock::~InstallLock()
{
    release();
}

InstallLock::Result InstallLock::acquire(const std::string& path, int waitMs)
{
    release();
    // Close-on-exec: the relaunched build must not inherit the lock.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // A lock needs no write access: a file made earlier serves a folder
    // that is read-only now.
    if (fd < 0)
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return NoLockFile;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            m_fd = fd;
            return Taken;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            ::close(fd);
            return NoLockFile;
        }
        if (std::chrono::steady_clock::now() >= end) {
            ::close(fd);
            return Busy;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(RetryMs));
    }
}

void InstallLock::release()
{
    if (m_fd < 0)
        return;
    // Closing the only descriptor of the open file drops the lock.
    ::close(m_fd);
    m_fd = -1;
}

} // namespace qen::updater
