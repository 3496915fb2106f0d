#include "resources_support.h"

#include <physfs.h>

#include <optional>

using namespace qentest;

namespace {

class ScopedEnv
{
public:
    explicit ScopedEnv(const char* name) : m_name(name)
    {
        if (const char* value = std::getenv(name))
            m_old = value;
    }
    ~ScopedEnv()
    {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }
    void set(const std::optional<std::string>& value) const
    {
        if (value)
            setenv(m_name, value->c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

class DirectoriesTest : public ResourcesTest
{
protected:
    ScopedEnv m_xdg{ "XDG_DATA_HOME" };
    ScopedEnv m_home{ "HOME" };
};

std::vector<std::string> physfsSearchPath()
{
    std::vector<std::string> entries;
    char** list = PHYSFS_getSearchPath();
    for (char** i = list; i && *i; ++i)
        entries.emplace_back(*i);
    PHYSFS_freeList(list);
    return entries;
}

TEST_F(DirectoriesTest, WorkDirIsTheFirstCandidateHoldingTheMarker)
{
    writeDiskFile(m_data.path() / "init.lua", "-- start");
    std::filesystem::current_path(m_data.path());

    EXPECT_TRUE(g_resources.discoverWorkDir("init.lua"));
    EXPECT_EQ(g_resources.getWorkDir(), m_data.path().generic_string() + "/");
    EXPECT_EQ(g_resources.readFileContents("/init.lua"), "-- start");
    EXPECT_EQ(physfsSearchPath().size(), 1u);
    EXPECT_TRUE(g_resources.getSearchPaths().empty()); // mounted, not recorded
}

TEST_F(DirectoriesTest, CandidatesWithoutTheMarkerAreUnmounted)
{
    // Neither this directory nor the ones around the test program hold it.
    std::filesystem::current_path(m_data.path());
    EXPECT_FALSE(g_resources.discoverWorkDir("no-such-marker.lua"));
    EXPECT_EQ(g_resources.getWorkDir(), "");
    EXPECT_TRUE(physfsSearchPath().empty());
}

TEST_F(DirectoriesTest, UserDirFollowsXdgDataHome)
{
    const std::string home = m_data.str();
    m_home.set(home);
    struct Case
    {
        std::optional<std::string> xdg;
        std::string expected;
    };
    const std::vector<Case> cases{
        { "/srv/data", "/srv/data/Quennith74/" },
        { "/srv/data//", "/srv/data/Quennith74/" },
        { "/", "/Quennith74/" },
        { std::nullopt, home + "/.local/share/Quennith74/" },
        { "", home + "/.local/share/Quennith74/" },
        { "relative/dir", home + "/.local/share/Quennith74/" },
        { "/" + std::string(600, 'x'), home + "/.local/share/Quennith74/" },
    };
    for (const Case& c : cases) {
        m_xdg.set(c.xdg);
        EXPECT_EQ(g_resources.getUserDir(), c.expected) << c.xdg.value_or("(unset)");
    }
    EXPECT_FALSE(std::filesystem::exists("/srv/data/Quennith74")); // nothing is created here
}

TEST_F(DirectoriesTest, SetupWithoutOverrideUsesTheUserDir)
{
    m_xdg.set(m_data.str());
    ASSERT_TRUE(g_resources.setupUserWriteDir());
    const std::string expected = m_data.str() + "/Quennith74/";
    EXPECT_EQ(g_resources.getWriteDir(), expected);
    EXPECT_TRUE(std::filesystem::is_directory(expected));
    EXPECT_EQ(g_resources.getSearchPaths(), std::deque<std::string>{ expected });

    EXPECT_TRUE(g_resources.writeFileContents("/config.kvml", "a: 1"));
    EXPECT_EQ(readDiskFile(expected + "config.kvml"), "a: 1");
}

TEST_F(DirectoriesTest, RelativeOverrideIsMadeAbsoluteAndCreated)
{
    std::filesystem::current_path(m_data.path());
    g_resources.setUserDirOverride("profiles/");
    ASSERT_TRUE(g_resources.setupUserWriteDir("ignored"));
    const std::string expected = m_data.path().generic_string() + "/profiles";
    EXPECT_EQ(g_resources.getWriteDir(), expected);
    EXPECT_TRUE(std::filesystem::is_directory(expected));

    // A second set-up takes the first off and appends the same directory again.
    ASSERT_TRUE(g_resources.addSearchPath(m_write.str()));
    ASSERT_TRUE(g_resources.setupUserWriteDir());
    EXPECT_EQ(g_resources.getSearchPaths(), (std::deque<std::string>{ m_write.str(), expected }));
}

TEST_F(DirectoriesTest, FailedSetupKeepsThePreviousWriteDir)
{
    ASSERT_TRUE(g_resources.setWriteDir(m_write.str()));
    writeDiskFile(m_data.path() / "file", "x");
    struct Case
    {
        const char* what;
        std::function<bool()> call;
        std::string message;
    };
    const std::string blocked = m_data.str() + "/file/below";
    const std::vector<Case> cases{
        { "missing directory", [&] { return g_resources.setWriteDir(m_data.str() + "/missing"); },
          "Unable to set write directory '" + m_data.str() + "/missing': " },
        { "override below a file",
          [&] {
              g_resources.setUserDirOverride(blocked);
              return g_resources.setupUserWriteDir();
          },
          "Unable to create user directory '" + blocked + "': " },
        { "user dir below a file",
          [&] {
              g_resources.setUserDirOverride({});
              m_xdg.set(m_data.str() + "/file");
              return g_resources.setupUserWriteDir();
          },
          "Unable to create write directory '" + m_data.str() + "/file/Quennith74/': " },
    };
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_FALSE(c.call()) << c.what;
        const std::string text = log.text();
        EXPECT_NE(text.find(c.message), std::string::npos) << c.what << ": " << text;
        EXPECT_EQ(g_resources.getWriteDir(), m_write.str());
        EXPECT_EQ(g_resources.getSearchPaths(), std::deque<std::string>{ m_write.str() });
    }
    EXPECT_TRUE(g_resources.writeFileContents("still.txt", "ok"));
}

}
