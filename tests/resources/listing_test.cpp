#include "app/core/crypt.h"
#include "app/stdext/exception.h"

#include "vfs_session.h"

#include <algorithm>
#include <list>

namespace fs = std::filesystem;

namespace {

using StringList = std::list<std::string>;

}

using ListingTest = VfsSession;

TEST_F(ListingTest, RecursiveListingIsOneSortedListOfFiles)
{
    writeDisk(dataDir() / "modules" / "b" / "b.kvmod", "");
    writeDisk(dataDir() / "modules" / "a.lua", "");
    writeDisk(dataDir() / "Zed.txt", "");
    writeDisk(writeDir() / "modules" / "b" / "c.kvmod", "");
    writeDisk(writeDir() / "config.kvml", "");

    EXPECT_EQ(g_resources.listDirectoryFiles("/", true, false, true),
              (StringList{ "/Zed.txt", "/config.kvml", "/init.lua", "/modules/a.lua", "/modules/b/b.kvmod",
                        "/modules/b/c.kvmod" }));
    EXPECT_EQ(g_resources.listDirectoryFiles("/modules", true, false, true),
              (StringList{ "/modules/a.lua", "/modules/b/b.kvmod", "/modules/b/c.kvmod" }));
    EXPECT_EQ(g_resources.listDirectoryFiles("/modules/", true, false, false),
              (StringList{ "/modules//a.lua", "/modules//b" }));
    EXPECT_EQ(g_resources.listDirectoryFiles("/modules", false, false, false), (StringList{ "a.lua", "b" }));
    EXPECT_TRUE(g_resources.listDirectoryFiles("/nothing", true, false, true).empty());
}

TEST_F(ListingTest, DiskListingMountsWhatItVisits)
{
    const auto before = g_resources.getSearchPaths();
    EXPECT_TRUE(g_resources.getDirectoryFiles((workDir() / "absent").string(), false, true).empty());
    EXPECT_EQ(g_resources.getSearchPaths(), before);

    const fs::path dir = workDir() / "packs";
    writeDisk(dir / "one.zip", "");
    writeDisk(dir / "deeper" / "two.zip", "");
    auto names = g_resources.getDirectoryFiles(dir.string(), true, true);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{ "one.zip", "two.zip" }));

    auto paths = g_resources.getDirectoryFiles(dir.string(), false, false);
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{ (dir / "deeper").generic_string(), (dir / "one.zip").generic_string() }));
    EXPECT_EQ(g_resources.getSearchPaths().front(), dir.generic_string());

    EXPECT_THROW(g_resources.getDirectoryFiles((dir / "one.zip").string(), true, false), std::exception);
}

TEST_F(ListingTest, WorkDirReadsStayInsideTheWorkDir)
{
    writeDisk(workDir() / "b", "bee");
    writeDisk(workDir() / "x", "ex");
    writeDisk(workDir() / "sub" / "f", "eff");
    writeDisk(workDir().parent_path() / "x", "outside");

    struct Case { const char* name; const char* content; };
    const Case readable[] = { { "a/../b", "bee" }, { "/x", "ex" }, { "\\x", "ex" }, { "./sub//f", "eff" },
                              { "sub\\f", "eff" } };
    for (const Case& c : readable) {
        EXPECT_EQ(g_resources.readFileContentsFromWorkDir(c.name), c.content) << c.name;
        EXPECT_TRUE(g_resources.fileExistsInWorkDir(c.name)) << c.name;
    }

    for (const char* name : { "../x", "a/../../x", "sub/../../x", "..", ".", "", "C:x", "c:/x", "//../x" }) {
        EXPECT_FALSE(g_resources.fileExistsInWorkDir(name)) << name;
        try {
            g_resources.readFileContentsFromWorkDir(name);
            ADD_FAILURE() << "read " << name;
        } catch (const stdext::exception& e) {
            EXPECT_EQ(std::string(e.what()), "invalid workdir file path '" + std::string(name) + "'");
        }
    }

    // Absolute names only lose their leading slashes: they stay inside.
    writeDisk(workDir() / "etc" / "passwd", "inside");
    EXPECT_EQ(g_resources.readFileContentsFromWorkDir("/etc/passwd"), "inside");

    EXPECT_FALSE(g_resources.fileExistsInWorkDir("sub"));
    EXPECT_THROW(g_resources.readFileContentsFromWorkDir("missing"), stdext::exception);
}

TEST_F(ListingTest, Sha256OfFilesAndWorkDirFiles)
{
    writeDisk(dataDir() / "abc.txt", "abc");
    writeDisk(workDir() / "lock.txt", "abc");
    const std::string abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    EXPECT_EQ(g_resources.fileSha256("/abc.txt"), abc);
    EXPECT_EQ(g_resources.fileSha256InWorkDir("lock.txt"), abc);
    EXPECT_EQ(g_resources.fileSha256("/missing.txt"), "");
    EXPECT_EQ(g_resources.fileSha256InWorkDir("../lock.txt"), "");
}

TEST_F(ListingTest, ChecksumsAreCachedUntilTheFileChanges)
{
    const fs::path file = dataDir() / "sum.txt";
    writeDisk(file, "123456789");
    EXPECT_EQ(g_resources.fileChecksum("/sum.txt"), "cbf43926");

    // Same size and time: the cached text stands, the file is not read again.
    const auto time = fs::last_write_time(file);
    writeDisk(file, "987654321");
    fs::last_write_time(file, time);
    EXPECT_EQ(g_resources.fileChecksum("/sum.txt"), "cbf43926");

    // Changed content with a new time is summed again.
    fs::last_write_time(file, time + std::chrono::seconds(5));
    EXPECT_EQ(g_resources.fileChecksum("/sum.txt"), Crypt::crc32("987654321", false));
    writeDisk(file, "ae");
    EXPECT_EQ(g_resources.fileChecksum("/sum.txt"), "e7ddce");

    // A file in front of it on the search path is another file.
    writeDisk(workDir() / "front" / "sum.txt", "");
    ASSERT_TRUE(g_resources.addSearchPath((workDir() / "front").string(), true));
    EXPECT_EQ(g_resources.fileChecksum("/sum.txt"), "0");

    EXPECT_EQ(g_resources.fileChecksum("/absent.txt"), "");
    writeDisk(dataDir() / "absent.txt", "123456789");
    EXPECT_EQ(g_resources.fileChecksum("/absent.txt"), "cbf43926");
}

TEST_F(ListingTest, ChecksumsOfEveryFileAndOfTheExecutable)
{
    writeDisk(dataDir() / "a" / "one", "123456789");
    writeDisk(writeDir() / "two", "ae");
    const std::map<std::string, std::string> expected{ { "/a/one", "cbf43926" }, { "/init.lua", "0" }, { "/two", "e7ddce" } };
    EXPECT_EQ(g_resources.filesChecksums(), expected);

    const std::string self = readDisk(fs::read_symlink("/proc/self/exe"));
    EXPECT_EQ(g_resources.selfChecksum(), Crypt::crc32(self, false));
    EXPECT_EQ(g_resources.createArchive({ { "a", "b" } }), "");
    EXPECT_TRUE(g_resources.decompressArchive("data").empty());
}
