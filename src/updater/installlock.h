#pragma once

#include <string>

namespace qen::updater {

// One updater per install: an advisory lock on a file in the install folder.
// The kernel drops it with the process however that ends, so a lock file
// left behind by a killed run blocks nothing; the file itself stays.
class InstallLock
{
public:
    enum Result
    {
        Taken,
        Busy,       // another process holds it for the whole wait
        NoLockFile, // the file cannot be opened (a folder nobody may write to)
    };

    InstallLock() = default;
    ~InstallLock();
    InstallLock(const InstallLock&) = delete;
    InstallLock& operator=(const InstallLock&) = delete;

    // Tries at once, then every 20 ms until `waitMs` have passed.
    Result acquire(const std::string& path, int waitMs);
    void release();
    bool held() const { return m_fd >= 0; }

private:
    int m_fd{ -1 };
};

} // namespace qen::updater
