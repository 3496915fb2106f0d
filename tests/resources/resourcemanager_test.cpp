#include "resources_support.h"

#include "app/stdext/exception.h"

#include <physfs.h>

#include <sys/resource.h>

#include <csignal>
#include <sstream>

using namespace qentest;

namespace {

class ResourceManagerTest : public ResourcesTest {};

TEST_F(ResourceManagerTest, ResolvePathJoinsTheScriptFolderOrTheRoot)
{
    struct Case
    {
        std::string name;
        std::string scriptFolder;
        bool drawPool;
        std::string expected;
    };
    const std::vector<Case> cases{
        { "x.png", "/modules/client", false, "/modules/client/x.png" },
        { "x.png", "", false, "/x.png" },
        { "x.png", "/modules/client", true, "/x.png" },
        { "/data/x.png", "/modules/client", false, "/data/x.png" },
        { "", "", false, "/" },
        { "/a/../b", "", false, "/a/../b" },
        { "a/../b", "/m", false, "/m/a/../b" },
        { "b//c", "", false, "/b/c" },
        // one pass over the slashes: a run of three becomes two
        { "x", "//", false, "//x" },
    };
    for (const Case& c : cases) {
        g_resources.setSourcePathHook([&c] { return c.scriptFolder; });
        g_resources.setDrawPoolActiveHook([&c] { return c.drawPool; });
        EXPECT_EQ(g_resources.resolvePath(c.name), c.expected) << c.name << " in " << c.scriptFolder;
    }

    g_resources.setSourcePathHook({});
    g_resources.setDrawPoolActiveHook({});
    EXPECT_EQ(g_resources.resolvePath("x.png"), "/x.png");
}

// A test fixture that skips before its set-up still ends the file system.
TEST_F(ResourceManagerTest, EndingAgainAfterTheEndIsHarmless)
{
    g_resources.terminate();
    g_resources.terminate();
    EXPECT_FALSE(PHYSFS_isInit());
    g_resources.init(nullptr);
    EXPECT_TRUE(PHYSFS_isInit());
}

TEST_F(ResourceManagerTest, FileTypesAndNames)
{
    EXPECT_EQ(g_resources.guessFilePath("ui", "kvui"), "ui.kvui");
    EXPECT_EQ(g_resources.guessFilePath("ui.kvui", "kvui"), "ui.kvui");
    EXPECT_EQ(g_resources.guessFilePath("ui.KVUI", "kvui"), "ui.KVUI.kvui");
    EXPECT_TRUE(g_resources.isFileType("a.", ""));
    EXPECT_FALSE(g_resources.isFileType("a", ""));
    EXPECT_FALSE(g_resources.isFileType("kvui", "kvui"));

    const std::vector<std::pair<std::string, std::string>> names{
        { "/data/images/a.png", "a.png" }, { "/data/images/", "" }, { "", "" },
        { "dir\\file.txt", "file.txt" },   { "C:", "" },            { "C:\\", "" },
        { "plain", "plain" },
    };
    for (const auto& [path, expected] : names)
        EXPECT_EQ(g_resources.getFileName(path), expected) << path;

    EXPECT_EQ(g_resources.normalizePath("//a\\b"), "a/b");
    EXPECT_EQ(g_resources.normalizePath("\\\\x"), "x");
    EXPECT_EQ(g_resources.normalizePath("/"), "");
}

TEST_F(ResourceManagerTest, SearchPathIsSearchedFromTheFront)
{
    TempDir first, second;
    writeDiskFile(first.path() / "same.txt", "first");
    writeDiskFile(second.path() / "same.txt", "second");

    ASSERT_TRUE(g_resources.addSearchPath(first.str()));
    ASSERT_TRUE(g_resources.addSearchPath(second.str()));
    EXPECT_EQ(g_resources.readFileContents("/same.txt"), "first");

    ASSERT_TRUE(g_resources.addSearchPath(second.str(), true));
    // PhysFS keeps one entry, so the order stays; the record holds the text twice.
    EXPECT_EQ(g_resources.getSearchPaths(), (std::deque<std::string>{ second.str(), first.str(), second.str() }));

    EXPECT_TRUE(g_resources.removeSearchPath(second.str()));
    EXPECT_EQ(g_resources.getSearchPaths(), (std::deque<std::string>{ first.str(), second.str() }));
    EXPECT_FALSE(g_resources.removeSearchPath(second.str()));
    EXPECT_EQ(g_resources.getSearchPaths().size(), 2u);
    EXPECT_EQ(g_resources.readFileContents("/same.txt"), "first");

    EXPECT_FALSE(g_resources.addSearchPath((first.path() / "missing").string()));
    EXPECT_EQ(g_resources.getSearchPaths().size(), 2u);
}

TEST_F(ResourceManagerTest, RelativeSearchPathIsTriedBehindRecordedEntries)
{
    TempDir root;
    std::filesystem::create_directories(root.path() / "mods");
    writeDiskFile(root.path() / "mods" / "m.txt", "m");
    ASSERT_TRUE(g_resources.addSearchPath(root.str() + "/"));

    ASSERT_TRUE(g_resources.addSearchPath("mods", true));
    EXPECT_EQ(g_resources.getSearchPaths().front(), root.str() + "/mods");
    EXPECT_TRUE(g_resources.fileExists("/m.txt"));
}

TEST_F(ResourceManagerTest, ExistenceAndLocation)
{
    mountFiles({ { "init.lua", "print()" }, { "data/a.txt", "a" } });

    struct Case
    {
        std::string name;
        bool file;
        bool directory;
    };
    const std::vector<Case> cases{
        { "/init.lua", true, false }, { "/data", false, true },       { "/data/a.txt", true, false },
        { "/", false, true },         { "/missing", false, false },   { "data/a.txt", true, false },
        { "/downloads", false, true }, { "/downloads/", false, false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(g_resources.fileExists(c.name), c.file) << c.name;
        EXPECT_EQ(g_resources.directoryExists(c.name), c.directory) << c.name;
    }

    EXPECT_EQ(g_resources.getRealDir("/init.lua"), m_data.str());
    EXPECT_EQ(g_resources.getRealDir("/missing"), "");
    EXPECT_EQ(g_resources.getRealPath("/init.lua"), m_data.str() + "//init.lua");
    EXPECT_GT(g_resources.getFileTime("/init.lua"), 0);
    EXPECT_EQ(g_resources.getFileTime("/missing"), 0);
}

TEST_F(ResourceManagerTest, DownloadsAreAskedOfTheHttpClient)
{
    std::vector<std::string> asked;
    auto map = std::make_shared<const std::string>("png");
    g_resources.setDownloadLookupHook([&](std::string& name) -> ResourceManager::DownloadBytes {
        asked.push_back(name);
        if (!name.empty() && name.front() == '/')
            name.erase(0, 1);
        return name == "map.png" ? map : nullptr;
    });

    EXPECT_TRUE(g_resources.fileExists("/downloads/map.png"));
    EXPECT_TRUE(g_resources.fileExists("/downloadsmap.png"));
    EXPECT_FALSE(g_resources.fileExists("/downloads/other.png"));
    EXPECT_EQ(asked, (std::vector<std::string>{ "/map.png", "map.png", "/other.png" }));

    EXPECT_EQ(g_resources.findDownloadedFile("/downloads/map.png"), map);
    EXPECT_EQ(g_resources.findDownloadedFile("downloads\\map.png"), map);
    EXPECT_EQ(g_resources.findDownloadedFile("map.png"), map);
    EXPECT_EQ(g_resources.findDownloadedFile("/downloads/none"), nullptr);
}

TEST_F(ResourceManagerTest, ReadingFiles)
{
    const std::string binary("a\0b\xff", 4);
    mountFiles({ { "bin.dat", binary }, { "empty.txt", "" }, { "mods/x.lua", "x" } });

    EXPECT_EQ(g_resources.readFileContents("/bin.dat"), binary);
    g_resources.setSourcePathHook([] { return std::string("/mods"); });
    EXPECT_EQ(g_resources.readFileContents("x.lua"), "x");
    g_resources.setSourcePathHook({});

    try {
        g_resources.readFileContents("missing.txt");
        FAIL() << "no exception";
    } catch (const stdext::exception& e) {
        EXPECT_STREQ(e.what(), "unable to open file '/missing.txt': not found");
    }
    try {
        g_resources.openFile("/missing.txt");
        FAIL() << "no exception";
    } catch (const stdext::exception& e) {
        EXPECT_STREQ(e.what(), "unable to open file '/missing.txt': not found");
    }

    std::stringstream stream;
    stream.setstate(std::ios::failbit);
    g_resources.readFileStream("/bin.dat", stream);
    EXPECT_TRUE(stream.good());
    EXPECT_EQ(stream.str(), binary);
    EXPECT_EQ(stream.tellg(), 0);

    std::stringstream empty;
    g_resources.readFileStream("/empty.txt", empty);
    EXPECT_TRUE(empty.eof());
    EXPECT_FALSE(empty.fail());
    EXPECT_EQ(empty.rdbuf()->in_avail(), 0);

    const FileStreamPtr file = g_resources.openFile("bin.dat");
    EXPECT_EQ(file->name(), "/bin.dat");
    EXPECT_EQ(file->size(), 4u);
}

TEST_F(ResourceManagerTest, ReadFileStreamFillsAFreshStream)
{
    mountFiles({ { "doc.kvml", "key: value\n" } });
    std::stringstream stream;
    g_resources.readFileStream("/doc.kvml", stream);
    std::string line;
    std::getline(stream, line);
    EXPECT_EQ(line, "key: value");
}

TEST_F(ResourceManagerTest, WritingNeedsAWriteDirectory)
{
    LogCapture log;
    EXPECT_FALSE(g_resources.writeFileContents("/config.kvml", "x"));
    EXPECT_FALSE(g_resources.makeDir("dir"));
    EXPECT_FALSE(g_resources.deleteFile("/config.kvml"));
    const std::string text = log.text();
    EXPECT_NE(text.find("write directory"), std::string::npos) << text;
}

TEST_F(ResourceManagerTest, WritingReadingAndDeletingInTheWriteDirectory)
{
    ASSERT_TRUE(g_resources.setWriteDir(m_write.str()));

    EXPECT_TRUE(g_resources.writeFileContents("/config.kvml", "settings"));
    EXPECT_EQ(readDiskFile(m_write.path() / "config.kvml"), "settings");
    EXPECT_EQ(g_resources.readFileContents("/config.kvml"), "settings");

    // names are not resolved against the running script
    g_resources.setSourcePathHook([] { return std::string("/modules/client"); });
    EXPECT_TRUE(g_resources.writeFileContents("plain.txt", "p"));
    EXPECT_TRUE(std::filesystem::exists(m_write.path() / "plain.txt"));
    g_resources.setSourcePathHook({});

    EXPECT_TRUE(g_resources.writeFileContents("/config.kvml", "v2"));
    EXPECT_EQ(readDiskFile(m_write.path() / "config.kvml"), "v2");

    {
        LogCapture log;
        EXPECT_FALSE(g_resources.writeFileContents("/new/dir/file.txt", "x"));
        log.text();
    }
    const std::string payload = "downloaded";
    EXPECT_TRUE(g_resources.writeFileData("/new/dir/file.txt", payload.data(), payload.size(), true));
    EXPECT_EQ(readDiskFile(m_write.path() / "new" / "dir" / "file.txt"), payload);

    EXPECT_TRUE(g_resources.makeDir("made/deep"));
    EXPECT_TRUE(std::filesystem::is_directory(m_write.path() / "made" / "deep"));

    EXPECT_TRUE(g_resources.deleteFile("/config.kvml"));
    EXPECT_FALSE(std::filesystem::exists(m_write.path() / "config.kvml"));
    EXPECT_FALSE(g_resources.deleteFile("/config.kvml"));
    EXPECT_FALSE(g_resources.deleteFile("/new")); // not empty

    // no temporary file is left behind
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_write.path()))
        EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST_F(ResourceManagerTest, ParentThatIsAFileStopsTheWrite)
{
    ASSERT_TRUE(g_resources.setWriteDir(m_write.str()));
    writeDiskFile(m_write.path() / "block", "file");

    LogCapture log;
    EXPECT_FALSE(g_resources.writeFileData("block/inner/x.txt", "x", 1, true));
    EXPECT_NE(log.text().find("Unable to create directory 'block': path is a file"), std::string::npos);
    EXPECT_EQ(readDiskFile(m_write.path() / "block"), "file");
}

TEST_F(ResourceManagerTest, WriteOverADirectoryFailsAndKeepsIt)
{
    ASSERT_TRUE(g_resources.setWriteDir(m_write.str()));
    std::filesystem::create_directories(m_write.path() / "taken" / "child");

    LogCapture log;
    EXPECT_FALSE(g_resources.writeFileContents("taken", "x"));
    EXPECT_NE(log.text().find("Unable to write file 'taken'"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory(m_write.path() / "taken" / "child"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_write.path()), std::filesystem::directory_iterator()), 1);
}

TEST_F(ResourceManagerTest, AWriteThatCannotStartNamesTheFile)
{
    // The write directory vanished under the client: the settings file that
    // cannot be saved is named beside the reason.
    const std::filesystem::path gone = m_write.path() / "gone";
    std::filesystem::create_directories(gone);
    ASSERT_TRUE(g_resources.setWriteDir(gone.string()));
    std::filesystem::remove_all(gone);

    LogCapture log;
    EXPECT_FALSE(g_resources.writeFileContents("/config.kvml", "settings"));
    EXPECT_NE(log.text().find("Unable to write file 'config.kvml': "), std::string::npos) << log.text();
}

int writeBeyondTheSizeLimit(const std::filesystem::path& writeDir, const std::string& old)
{
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit{};
    limit.rlim_cur = limit.rlim_max = 4096;
    setrlimit(RLIMIT_FSIZE, &limit);
    const bool ok = g_resources.writeFileContents("config.kvml", std::string(64 * 1024, 'n'));
    const bool kept = readDiskFile(writeDir / "config.kvml") == old;
    const auto files = std::distance(std::filesystem::directory_iterator(writeDir), std::filesystem::directory_iterator());
    return !ok && kept && files == 1 ? 0 : 1;
}

// A write that runs out of room must fail and keep the old file whole. The
// file size limit stands in for a full disk; it runs in a child process.
TEST_F(ResourceManagerTest, ShortWriteFailsAndKeepsTheOldFile)
{
    ASSERT_TRUE(g_resources.setWriteDir(m_write.str()));
    const std::string old = "old settings";
    ASSERT_TRUE(g_resources.writeFileContents("config.kvml", old));

    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(writeBeyondTheSizeLimit(m_write.path(), old)), ::testing::ExitedWithCode(0), "");
}

}
