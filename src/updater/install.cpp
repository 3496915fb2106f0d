#include "updater/fs.h"
#include "updater/updater.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qen::updater {

namespace {

constexpr int BackupTriesAfterUpdate = 30;
constexpr int BackupRetryMs = 100;

void syncFolderOf(const std::string& path)
{
    const int dir = ::open(parentDirectory(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

// The staged build becomes executable and reaches the disk, together with its
// folder entry, before any rename: a power cut then never leaves an empty or
// unrunnable program under the executable's name. False when the file is
// there but cannot be made so; a missing file is left to the renames.
bool prepareStagedExecutable(const std::string& staging, const Updater& updater)
{
    const int fd = ::open(staging.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return true;
    const bool ready = ::fchmod(fd, 0755) == 0 && ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    if (!ready) {
        updater.log("updater: could not make " + staging + " executable (errno " + std::to_string(error) + ")");
        return false;
    }
    syncFolderOf(staging);
    return true;
}

} // namespace

std::string Updater::backupPath() const
{
    return exePath + ".old";
}

InstallResult Updater::install()
{
    const std::string backup = backupPath();
    const std::string staging = stagingPath();

    if (fs->remove(backup) > FsNotFound)
        return InstallResult::Failed;

    if (!prepareStagedExecutable(staging, *this))
        return InstallResult::Failed;

    if (const int32_t r = fs->rename(exePath, backup); r != FsOk)
        return r == FsAccessDenied ? InstallResult::ReadOnly : InstallResult::Failed;

    if (fs->rename(staging, exePath) == FsOk) {
        syncFolderOf(exePath);
        return InstallResult::Ok;
    }

    log("updater: moving the new exe into place failed, rolling back");
    if (fs->rename(backup, exePath) == FsOk)
        return InstallResult::Failed;
    log("updater: ROLLBACK FAILED, the exe is at " + backup);
    return InstallResult::RollbackFailed;
}

void Updater::removeOldBackup()
{
    const std::string backup = backupPath();
    const int tries = updatedFlag ? BackupTriesAfterUpdate : 1;
    for (int count = 1;; ++count) {
        if (fs->remove(backup) <= FsNotFound)
            return;
        if (count >= tries) {
            log("updater: could not remove " + backup);
            return;
        }
        sleepMs(BackupRetryMs);
    }
}

} // namespace qen::updater
