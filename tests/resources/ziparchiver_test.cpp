#include "resources_support.h"

#include "app/core/crypt.h"
#include "app/stdext/exception.h"
#include "resources/ziparchiver.h"

#include <physfs.h>

using namespace qentest;

namespace {

class ZipArchiverTest : public ResourcesTest
{
protected:
    std::string writePackage(const std::string& name, const ZipBuilder& zip)
    {
        const std::filesystem::path path = m_data.path() / name;
        writeDiskFile(path, zip.build());
        return path.string();
    }

    // What the search path shows at its top, as the archive lists it.
    static std::vector<std::string> rootNames()
    {
        char** list = PHYSFS_enumerateFiles("/");
        std::vector<std::string> names;
        for (char** i = list; *i; ++i)
            names.emplace_back(*i);
        PHYSFS_freeList(list);
        return names;
    }

    static std::string readError(const std::string& name)
    {
        try {
            g_resources.readFileContents(name);
        } catch (const stdext::exception& e) {
            return e.what();
        }
        return "no error";
    }
};

TEST_F(ZipArchiverTest, ReadsStoredAndDeflatedEntries)
{
    ZipBuilder zip;
    zip.add("stored.txt", "plain bytes")
        .add("big.bin", patternText(300000), ZipBuilder::Deflate)
        .add("empty.txt", "")
        .add("dir/sub/deep.txt", "deep", ZipBuilder::Deflate)
        .add("folder/", "");
    ASSERT_TRUE(g_resources.addSearchPath(writePackage("pack.zip", zip)));

    EXPECT_EQ(g_resources.readFileContents("/stored.txt"), "plain bytes");
    EXPECT_EQ(g_resources.readFileContents("/big.bin"), patternText(300000));
    EXPECT_EQ(g_resources.readFileContents("/empty.txt"), "");
    EXPECT_EQ(g_resources.readFileContents("/dir/sub/deep.txt"), "deep");
    EXPECT_TRUE(g_resources.directoryExists("/dir/sub"));
    EXPECT_TRUE(g_resources.directoryExists("/folder"));
    EXPECT_FALSE(g_resources.fileExists("/folder"));

    PHYSFS_Stat st{};
    ASSERT_TRUE(PHYSFS_stat("/big.bin", &st));
    EXPECT_EQ(st.filesize, 300000);
    EXPECT_EQ(st.readonly, 1);
    EXPECT_GT(st.modtime, 0);

    EXPECT_EQ(rootNames(), (std::vector<std::string>{ "big.bin", "dir", "empty.txt", "folder", "stored.txt" }));
}

TEST_F(ZipArchiverTest, SeeksAnywhereInADeflatedEntry)
{
    const std::string content = patternText(200000);
    ASSERT_TRUE(g_resources.addSearchPath(writePackage("pack.zip", ZipBuilder().add("big.bin", content, ZipBuilder::Deflate))));

    const FileStreamPtr file = g_resources.openFile("/big.bin");
    for (uint32_t pos : { 150000u, 10u, 199990u, 65536u, 0u, 120000u }) {
        file->seek(pos);
        char buffer[10];
        EXPECT_EQ(file->read(buffer, 10), 10);
        EXPECT_EQ(std::string(buffer, 10), content.substr(pos, 10)) << pos;
    }
    file->seek(200000);
    EXPECT_TRUE(file->eof());
    EXPECT_THROW(file->seek(200001), stdext::exception);
}

TEST_F(ZipArchiverTest, DamagedOrUnsupportedEntriesFailToRead)
{
    ZipBuilder zip;
    zip.add("good.txt", "good", ZipBuilder::Deflate)
        .add("badcrc.txt", "some text", ZipBuilder::Stored, { 0, 0x1, 0, 0xFFFF })
        .add("badcrc.z", patternText(5000), ZipBuilder::Deflate, { 0, 0x1, 0, 0xFFFF })
        .add("cut.z", patternText(5000), ZipBuilder::Deflate, { 0, 0, 40, 0xFFFF })
        .add("secret.txt", "locked", ZipBuilder::Stored, { 0x0001, 0, 0, 0xFFFF })
        .add("lzma.bin", "data", ZipBuilder::Stored, { 0, 0, 0, 14 });
    ASSERT_TRUE(g_resources.addSearchPath(writePackage("pack.zip", zip)));

    EXPECT_EQ(g_resources.readFileContents("/good.txt"), "good");
    const std::vector<std::pair<std::string, std::string>> cases{
        { "/badcrc.txt", "corrupted" },
        { "/badcrc.z", "corrupted" },
        { "/cut.z", "corrupted" },
        { "/secret.txt", "unsupported" },
        { "/lzma.bin", "unsupported" },
    };
    for (const auto& [name, text] : cases) {
        EXPECT_TRUE(g_resources.fileExists(name)) << name;
        const std::string error = readError(name);
        EXPECT_EQ(error.rfind("unable to", 0), 0u) << error;
        EXPECT_NE(error.find(text), std::string::npos) << name << ": " << error;
    }

    // No checksum stands for bytes that could not be read.
    const std::map<std::string, std::string> sums = g_resources.filesChecksums();
    EXPECT_EQ(g_resources.fileChecksum("/good.txt"), Crypt::crc32("good", false));
    EXPECT_EQ(sums.count("/good.txt"), 1u);
    for (const auto& [name, text] : cases) {
        EXPECT_EQ(g_resources.fileChecksum(name), "") << name;
        EXPECT_EQ(sums.count(name), 0u) << name;
    }
}

TEST_F(ZipArchiverTest, NamesThatNoPathCanReachAreLeftOut)
{
    ZipBuilder zip;
    zip.add("../evil.txt", "x").add("/abs.txt", "x").add("a//b.txt", "x").add("./dot.txt", "x").add("ok.txt", "ok");
    ASSERT_TRUE(g_resources.addSearchPath(writePackage("pack.zip", zip)));

    EXPECT_EQ(rootNames(), (std::vector<std::string>{ "ok.txt" }));
}

TEST_F(ZipArchiverTest, NamesNestedTooDeeplyAreLeftOutWithOneLine)
{
    // Every folder of a name becomes a key of its own: 20000 levels would
    // cost hundreds of MiB of keys for a 40 KiB name.
    std::string deep;
    for (int i = 0; i < 20000; ++i)
        deep += "a/";
    ZipBuilder zip;
    zip.add(deep + "x.txt", "x").add(deep + "y.txt", "y").add("ok.txt", "ok");
    LogCapture log;
    ASSERT_TRUE(g_resources.addSearchPath(writePackage("pack.zip", zip)));

    EXPECT_EQ(rootNames(), (std::vector<std::string>{ "ok.txt" }));
    EXPECT_EQ(g_resources.readFileContents("/ok.txt"), "ok");
    const std::string text = log.text();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_NE(text.find("Skipped 2 entries of archive '"), std::string::npos) << text;
    EXPECT_NE(text.find("pack.zip' named more than 256 levels deep"), std::string::npos) << text;

    // The deepest name that is kept.
    std::string limit;
    for (int i = 0; i < 255; ++i)
        limit += "b/";
    ZipBuilder edge;
    edge.add(limit + "z.txt", "z");
    ASSERT_TRUE(g_resources.addSearchPath(writePackage("edge.zip", edge)));
    EXPECT_EQ(g_resources.readFileContents("/" + limit + "z.txt"), "z");
}

TEST_F(ZipArchiverTest, RootShowsOneFolderAtTheTop)
{
    ZipBuilder zip;
    zip.add("data/a.txt", "a").add("data/sub/b.txt", "b").add("database/c.txt", "c").add("top.txt", "t");
    const std::string path = writePackage("pack.zip", zip);
    {
        ZipArchiver::RootScope scope("/data");
        ASSERT_TRUE(PHYSFS_mount(path.c_str(), nullptr, 1));
        EXPECT_TRUE(scope.used());
    }
    EXPECT_TRUE(g_resources.fileExists("/a.txt"));
    EXPECT_TRUE(g_resources.fileExists("/sub/b.txt"));
    EXPECT_FALSE(g_resources.fileExists("/c.txt"));
    EXPECT_FALSE(g_resources.fileExists("/top.txt"));
    EXPECT_FALSE(g_resources.fileExists("/data/a.txt"));

    // The scope is gone: the next archive shows everything.
    const std::string other = writePackage("other.zip", zip);
    ASSERT_TRUE(PHYSFS_mount(other.c_str(), nullptr, 1));
    EXPECT_TRUE(g_resources.fileExists("/data/a.txt"));
}

TEST_F(ZipArchiverTest, ArchivesAreReadOnlyAndOtherFilesAreNoArchives)
{
    const std::string zip = writePackage("pack.zip", ZipBuilder().add("a.txt", "a"));
    LogCapture log;
    EXPECT_FALSE(g_resources.setWriteDir(zip));
    log.text();

    writeDiskFile(m_data.path() / "notes.zip", "not an archive at all, just words");
    EXPECT_FALSE(g_resources.addSearchPath((m_data.path() / "notes.zip").string()));
}

TEST_F(ZipArchiverTest, PackagesGoToTheFrontInNameOrder)
{
    writePackage("packages/b.pkg", ZipBuilder().add("which.txt", "b").add("b-only.txt", "b"));
    writePackage("packages/a.pkg", ZipBuilder().add("which.txt", "a"));
    writePackage("packages/c.txt", ZipBuilder().add("which.txt", "c"));
    writeDiskFile(m_data.path() / "packages" / "d.pkg", "broken");
    writeDiskFile(m_data.path() / "which.txt", "dir");
    ASSERT_TRUE(g_resources.addSearchPath(m_data.str()));

    LogCapture log;
    g_resources.searchAndAddPackages("/packages", ".pkg");
    const std::string text = log.text();
    EXPECT_NE(text.find("Unable to read package '" + m_data.str() + "/packages/d.pkg': unsupported"), std::string::npos) << text;

    EXPECT_EQ(g_resources.readFileContents("/which.txt"), "a");
    EXPECT_EQ(g_resources.readFileContents("/b-only.txt"), "b");
    EXPECT_EQ(g_resources.getSearchPaths(), (std::deque<std::string>{ m_data.str() + "/packages/a.pkg", m_data.str() + "/packages/b.pkg", m_data.str() }));
}

}
