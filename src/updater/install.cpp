#include "updater/fs.h"
#include "updater/manifestcache.h"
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

// The executable's name is never left empty: the running build gets its
// backup name as a second link first, then the new build is renamed over
// the executable, which replaces it in one step. A kill or power cut at any
// point leaves a whole build under the name.
InstallResult Updater::install()
{
    const std::string backup = backupPath();
    const std::string staging = stagingPath();

    if (fs->remove(backup) > FsNotFound)
        return InstallResult::Failed;

    if (!prepareStagedExecutable(staging, *this))
        return InstallResult::Failed;

    if (const int32_t r = fs->link(exePath, backup); r != FsOk)
        return r == FsAccessDenied ? InstallResult::ReadOnly : InstallResult::Failed;
    // The backup reaches the disk before the executable's name changes.
    syncFolderOf(backup);

    if (fs->rename(staging, exePath) == FsOk) {
        syncFolderOf(exePath);
        return InstallResult::Ok;
    }

    log("updater: moving the new exe into place failed, rolling back");
    if (fs->fileSize(exePath) >= 0) {
        // The previous build never left its name; only its second one goes.
        fs->remove(backup);
        return InstallResult::Failed;
    }
    if (fs->rename(backup, exePath) == FsOk)
        return InstallResult::Failed;
    log("updater: ROLLBACK FAILED, the exe is at " + backup);
    return InstallResult::RollbackFailed;
}

bool Updater::stagedBuildVerified()
{
    const std::string staging = stagingPath();
    std::string text;
    ManifestCache cache;
    if (!fs->readFile(cachePath, text, MaxCacheFile) || !parseManifestCache(text.data(), text.size(), cache))
        return false;
    const ManifestCheck check = parseManifest(cache.body.data(), cache.body.size(), publicKey, manifestRules);
    if (check.status != ManifestStatus::Ok || check.manifest.exeIndex < 0
        || static_cast<size_t>(check.manifest.exeIndex) >= check.manifest.files.size())
        return false;
    const ManifestFile& entry = check.manifest.files[static_cast<size_t>(check.manifest.exeIndex)];
    std::string hex;
    return fs->fileSize(staging) == static_cast<int64_t>(entry.size) && fs->sha256File(staging, hex)
           && hex == entry.sha256;
}

bool Updater::repairInstall()
{
    if (fs->fileSize(exePath) >= 0)
        return true;
    const std::string staging = stagingPath();
    const std::string backup = backupPath();
    // A staged build counts only when the trusted manifest names its bytes:
    // a partial download or another build's file is never run.
    if (publicKey && stagedBuildVerified() && prepareStagedExecutable(staging, *this)
        && fs->rename(staging, exePath) == FsOk) {
        log("updater: no executable at " + exePath + ", the verified new build was put in place");
        syncFolderOf(exePath);
        return true;
    }
    if (fs->fileSize(backup) > 0 && fs->rename(backup, exePath) == FsOk) {
        log("updater: no executable at " + exePath + ", the previous build was put back");
        syncFolderOf(exePath);
        return true;
    }
    log("updater: no executable at " + exePath + " and no build to put there");
    return false;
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
