#include "updater/fs.h"
#include "updater/updater.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

using namespace qen::updater;

namespace {

// Files in memory; an operation on a path can be made to fail with a class.
class FaultyFs : public Fs
{
public:
    std::map<std::string, std::string> files;
    std::map<std::string, int32_t> failRemove;      // path -> class
    std::map<std::string, int32_t> failRenameFrom;  // source path -> class; negative: the target goes too
    std::map<std::string, int32_t> failLinkFrom;    // source path -> class
    int removeCalls = 0;

    int64_t fileSize(const std::string& path) override
    {
        const auto it = files.find(path);
        return it == files.end() ? -1 : static_cast<int64_t>(it->second.size());
    }
    bool readFile(const std::string& path, std::string& out, uint64_t) override
    {
        const auto it = files.find(path);
        if (it == files.end())
            return false;
        out = it->second;
        return true;
    }
    int32_t writeFileAtomic(const std::string& path, const std::string& content) override
    {
        files[path] = content;
        return FsOk;
    }
    std::unique_ptr<FileWriter> openWriter(const std::string&, bool, int32_t& errorClass) override
    {
        errorClass = FsOther;
        return nullptr;
    }
    int32_t rename(const std::string& from, const std::string& to) override
    {
        if (const auto fault = failRenameFrom.find(from); fault != failRenameFrom.end()) {
            if (fault->second < 0)
                files.erase(to);
            return fault->second < 0 ? -fault->second : fault->second;
        }
        const auto it = files.find(from);
        if (it == files.end())
            return FsNotFound;
        files[to] = it->second;
        files.erase(from);
        return FsOk;
    }
    int32_t link(const std::string& from, const std::string& to) override
    {
        if (const auto fault = failLinkFrom.find(from); fault != failLinkFrom.end())
            return fault->second;
        const auto it = files.find(from);
        if (it == files.end())
            return FsNotFound;
        files[to] = it->second;
        return FsOk;
    }
    int32_t remove(const std::string& path) override
    {
        ++removeCalls;
        if (const auto fault = failRemove.find(path); fault != failRemove.end())
            return fault->second;
        return files.erase(path) ? FsOk : FsNotFound;
    }
    bool sha256File(const std::string&, std::string&) override { return false; }
    int32_t probeWritable(const std::string&) override { return FsOk; }
};

const std::string Exe = "/games/quennith";
const std::string Staging = Exe + ".new";
const std::string Backup = Exe + ".old";

struct Harness
{
    FaultyFs fs;
    Updater updater;
    std::vector<std::string> logs;
    std::vector<int> sleeps;

    Harness()
    {
        updater.fs = &fs;
        updater.exePath = Exe;
        updater.logHook = [this](const std::string& line) { logs.push_back(line); };
        updater.sleepHook = [this](int ms) { sleeps.push_back(ms); };
    }
};

} // namespace

TEST(UpdaterInstall, EachFailingStepLeavesItsDiskState)
{
    const std::string rollingBack = "updater: moving the new exe into place failed, rolling back";
    const std::string rollbackFailed = "updater: ROLLBACK FAILED, the exe is at " + Backup;
    struct Case
    {
        const char* name;
        bool staleBackup;
        std::map<std::string, int32_t> failRemove;
        std::map<std::string, int32_t> failLink;
        std::map<std::string, int32_t> failRename;
        InstallResult result;
        std::map<std::string, std::string> disk;
        std::vector<std::string> logs;
    };
    const Case cases[] = {
        { "no fault", false, {}, {}, {}, InstallResult::Ok, { { Exe, "new" }, { Backup, "old" } }, {} },
        { "stale backup removed", true, {}, {}, {}, InstallResult::Ok, { { Exe, "new" }, { Backup, "old" } }, {} },
        { "stale backup stays", true, { { Backup, FsAccessDenied } }, {}, {}, InstallResult::Failed,
          { { Exe, "old" }, { Staging, "new" }, { Backup, "stale" } }, {} },
        { "executable folder read-only", false, {}, { { Exe, FsAccessDenied } }, {}, InstallResult::ReadOnly,
          { { Exe, "old" }, { Staging, "new" } }, {} },
        { "backup link fails otherwise", false, {}, { { Exe, FsOther } }, {}, InstallResult::Failed,
          { { Exe, "old" }, { Staging, "new" } }, {} },
        // The rename over the executable fails as a whole: the previous
        // build never left its name, and only its second name goes.
        { "new build not moved, rolled back", false, {}, {}, { { Staging, FsOther } }, InstallResult::Failed,
          { { Exe, "old" }, { Staging, "new" } }, { rollingBack } },
        // A rename that fails and still takes the target away: the backup
        // goes back under the name, and when that fails too the log says
        // where the build is.
        { "target lost, rolled back", false, {}, {}, { { Staging, -FsOther } }, InstallResult::Failed,
          { { Exe, "old" }, { Staging, "new" } }, { rollingBack } },
        { "target lost, rollback fails", false, {}, {}, { { Staging, -FsOther }, { Backup, FsOther } },
          InstallResult::RollbackFailed, { { Backup, "old" }, { Staging, "new" } }, { rollingBack, rollbackFailed } },
    };
    for (const Case& c : cases) {
        Harness h;
        h.fs.files = { { Exe, "old" }, { Staging, "new" } };
        if (c.staleBackup)
            h.fs.files[Backup] = "stale";
        h.fs.failRemove = c.failRemove;
        h.fs.failLinkFrom = c.failLink;
        h.fs.failRenameFrom = c.failRename;
        EXPECT_EQ(h.updater.install(), c.result) << c.name;
        EXPECT_EQ(h.fs.files, c.disk) << c.name;
        EXPECT_EQ(h.logs, c.logs) << c.name;
    }
}

TEST(UpdaterInstall, StagingFileGoneBeforeTheInstallRollsBack)
{
    Harness h;
    h.fs.files = { { Exe, "old" } };
    EXPECT_EQ(h.updater.install(), InstallResult::Failed);
    EXPECT_EQ(h.fs.files, (std::map<std::string, std::string>{ { Exe, "old" } }));
    ASSERT_EQ(h.logs.size(), 1u);
}

TEST(UpdaterInstall, RealInstallLeavesAnExecutableNewBuildAndTheBackup)
{
    const auto folder = std::filesystem::temp_directory_path() / ("qen-install-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string exe = (folder / "quennith").string();
    std::ofstream(exe, std::ios::binary) << "previous build";
    std::ofstream(exe + ".new", std::ios::binary) << "new build";
    ::chmod((exe + ".new").c_str(), 0600);

    Updater updater;
    updater.fs = &stdFs();
    updater.exePath = exe;
    EXPECT_EQ(updater.install(), InstallResult::Ok);

    std::string text;
    ASSERT_TRUE(stdFs().readFile(exe, text, 1024));
    EXPECT_EQ(text, "new build");
    ASSERT_TRUE(stdFs().readFile(exe + ".old", text, 1024));
    EXPECT_EQ(text, "previous build");
    EXPECT_FALSE(std::filesystem::exists(exe + ".new"));
    struct stat info{};
    ASSERT_EQ(::stat(exe.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0755u);

    // The next start after the relaunch removes the backup.
    updater.updatedFlag = true;
    updater.removeOldBackup();
    EXPECT_FALSE(std::filesystem::exists(exe + ".old"));
    std::filesystem::remove_all(folder);
}

TEST(UpdaterInstall, LockedBackupIsTriedThirtyTimesAfterAnUpdateOnceOtherwise)
{
    for (const bool updated : { true, false }) {
        Harness h;
        h.updater.updatedFlag = updated;
        h.fs.files[Backup] = "old";
        h.fs.failRemove[Backup] = FsAccessDenied;
        h.updater.removeOldBackup();
        const int tries = updated ? 30 : 1;
        EXPECT_EQ(h.fs.removeCalls, tries);
        EXPECT_EQ(h.sleeps, std::vector<int>(static_cast<size_t>(tries - 1), 100));
        EXPECT_EQ(h.logs, std::vector<std::string>{ "updater: could not remove " + Backup });
    }

    // No backup: one look, nothing logged.
    Harness h;
    h.updater.updatedFlag = true;
    h.updater.removeOldBackup();
    EXPECT_EQ(h.fs.removeCalls, 1);
    EXPECT_TRUE(h.logs.empty());
    EXPECT_TRUE(h.sleeps.empty());
}

TEST(UpdaterInstall, BackupThatFreesUpIsRemovedWithoutALog)
{
    Harness h;
    h.updater.updatedFlag = true;
    h.fs.files[Backup] = "old";
    h.fs.failRemove[Backup] = FsOther;
    h.updater.sleepHook = [&h](int) {
        if (h.fs.removeCalls == 3)
            h.fs.failRemove.clear();
    };
    h.updater.removeOldBackup();
    EXPECT_EQ(h.fs.removeCalls, 4);
    EXPECT_TRUE(h.logs.empty());
    EXPECT_EQ(h.fs.files.count(Backup), 0u);
}
