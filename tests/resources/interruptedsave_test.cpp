#include "app/stdext/format.h"
#include "resources/config/configmanager.h"
#include "resources/safewrite.h"

#include "vfs_session.h"

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> filesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            names.push_back(fs::relative(entry.path(), folder).generic_string());
    std::sort(names.begin(), names.end());
    return names;
}

// Saves the settings with a new volume in a child that is killed as the
// save reaches the step; the child's pid.
pid_t saveKilledAt(safewrite::Step step)
{
    const pid_t child = ::fork();
    if (child == 0) {
        safewrite::setStepHook([step](safewrite::Step reached) {
            if (reached == step)
                ::raise(SIGKILL);
        });
        Config settings;
        settings.load("/config.kvml");
        settings.setValue("volume", "new");
        settings.save();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child was not killed";
    return child;
}

}

using InterruptedSaveTest = VfsSession;

TEST_F(InterruptedSaveTest, AKilledSaveLeavesTheOldOrTheNewSettingsAndTheNextStartClearsUp)
{
    struct Case
    {
        safewrite::Step step;
        const char* what;
        const char* kept;
    };
    const std::vector<Case> cases{
        { safewrite::Step::Written, "written, not flushed", "old" },
        { safewrite::Step::Flushed, "flushed, not renamed", "old" },
        { safewrite::Step::Renamed, "renamed, folder not flushed", "new" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeDisk(writeDir() / "config.kvml", "volume: old\n");
        const pid_t child = saveKilledAt(c.step);

        std::vector<std::string> files = filesIn(writeDir());
        ASSERT_FALSE(files.empty());
        EXPECT_EQ(files.front(), "config.kvml");
        EXPECT_EQ(readDisk(writeDir() / "config.kvml"), stdext::format("volume: {}\n", c.kept));
        if (c.step == safewrite::Step::Renamed) {
            EXPECT_EQ(files.size(), 1u);
        } else {
            // The child's own temporary file, whole.
            ASSERT_EQ(files.size(), 2u);
            EXPECT_TRUE(files.back().starts_with(stdext::format("config.kvml.tmp{}-", child))) << files.back();
            EXPECT_EQ(readDisk(writeDir() / files.back()), "volume: new\n");
        }

        // The next start: the write directory is set again, the settings load.
        g_resources.terminate();
        g_resources.init("test");
        ASSERT_TRUE(g_resources.discoverWorkDir("init.lua"));
        ASSERT_TRUE(g_resources.setWriteDir(writeDir().string()));
        EXPECT_EQ(filesIn(writeDir()), std::vector<std::string>{ "config.kvml" });
        ConfigManager configs;
        configs.init();
        ASSERT_TRUE(configs.loadSettings("/config.kvml"));
        EXPECT_EQ(configs.getSettings()->getValue("volume"), c.kept);
        configs.terminate();
    }
}

TEST_F(InterruptedSaveTest, OnlyTheLeftoversOfProcessesThatAreGoneAreRemoved)
{
    // A pid that is surely free: a child that has been reaped.
    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const long self = ::getpid();

    const std::vector<std::string> removed{
        stdext::format("config.kvml.tmp{}-0", gone),
        stdext::format("downloads/map.png.tmp{}-17", gone),
    };
    const std::vector<std::string> kept{
        stdext::format("config.kvml.tmp{}-3", self), // a save of a client still running
        "notes.tmp",
        stdext::format(".tmp{}-1", gone),
        stdext::format("a.tmp{}-", gone),
        stdext::format("a.tmp{}-1x", gone),
        stdext::format("a.tmpx{}-1", gone),
        "a.tmp0-1",
        "config.kvml",
    };
    for (const auto& name : removed)
        writeDisk(writeDir() / name, "partial");
    for (const auto& name : kept)
        writeDisk(writeDir() / name, "keep");
    // A link is never followed nor removed.
    fs::create_directories(workDir() / "elsewhere");
    writeDisk(workDir() / "elsewhere" / stdext::format("x.tmp{}-1", gone), "outside");
    fs::create_directory_symlink(workDir() / "elsewhere", writeDir() / "linked");
    fs::create_symlink(workDir() / "elsewhere" / stdext::format("x.tmp{}-1", gone),
                       writeDir() / stdext::format("y.tmp{}-1", gone));

    EXPECT_EQ(safewrite::removeLeftovers(writeDir()), removed.size());
    for (const auto& name : removed)
        EXPECT_FALSE(fs::exists(writeDir() / name)) << name;
    for (const auto& name : kept)
        EXPECT_EQ(readDisk(writeDir() / name), "keep") << name;
    EXPECT_TRUE(fs::exists(workDir() / "elsewhere" / stdext::format("x.tmp{}-1", gone)));
    EXPECT_TRUE(fs::is_symlink(writeDir() / stdext::format("y.tmp{}-1", gone)));
}
