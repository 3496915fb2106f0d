#include "download_support.h"
#include "resources_support.h"

#include <ctime>
#include <regex>

#include <sys/stat.h>

using namespace downloadtest;
using Files = std::map<std::string, std::string>;

namespace {

constexpr size_t Limit = 268435456;

using ExtractTest = DownloadSession;

TEST_F(ExtractTest, EntriesLandBelowTheDestinationAfterPrefixAndStrip)
{
    const std::vector<ArchiveEntry> package{ { "pkg/", "", AE_IFDIR }, { "pkg/a.txt", "A" }, { "pkg/sub/b.txt", "B" } };
    std::vector<ArchiveEntry> withReadme = package;
    withReadme.push_back({ "readme.txt", "R" });
    const std::vector<ArchiveEntry> hostile{
        { "../x.txt", "1" }, { "a/../../x.txt", "2" }, { "Z:/x.txt", "3" }, { "/etc/x", "4" },
        { "C:\\x", "5" }, { "..\\y.txt", "6" }, { "ok/./c/../d.txt", "ok" },
    };
    const struct Case
    {
        const char* what;
        std::vector<ArchiveEntry> entries;
        std::string prefix;
        bool strip;
        bool result;
        Files files;
    } cases[] = {
        { "prefix stripped", package, "pkg", true, true, { { "a.txt", "A" }, { "sub/b.txt", "B" } } },
        { "prefix kept", package, "pkg", false, true, { { "pkg/a.txt", "A" }, { "pkg/sub/b.txt", "B" } } },
        { "rooted prefix", package, "/pkg/", true, true, { { "a.txt", "A" }, { "sub/b.txt", "B" } } },
        { "empty prefix stripped", withReadme, "", true, true, { { "a.txt", "A" }, { "sub/b.txt", "B" }, { "readme.txt", "R" } } },
        { "empty prefix kept", withReadme, "", false, true,
          { { "pkg/a.txt", "A" }, { "pkg/sub/b.txt", "B" }, { "readme.txt", "R" } } },
        { "file prefix", withReadme, "readme.txt", false, true, { { "readme.txt", "R" } } },
        { "prefix after a folder", { { "x/pkg/a.txt", "A" } }, "pkg", true, true, { { "a.txt", "A" } } },
        { "prefix inside a name", { { "xpkg/a.txt", "A" } }, "pkg", true, false, {} },
        { "dot folder", { { "./a.txt", "A" } }, "", false, true, { { "a.txt", "A" } } },
        { "escaping names", hostile, "", false, true, { { "ok/d.txt", "ok" } } },
        { "folders only", { { "d/", "", AE_IFDIR }, { "d/e/", "", AE_IFDIR } }, "", false, false, {} },
        { "link", { { "link", "/etc/passwd", AE_IFLNK }, { "up", "..", AE_IFLNK }, { "f.txt", "F" } }, "", false, true,
          { { "f.txt", "F" } } },
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string download = "case" + std::to_string(n);
        const std::string out = "out" + std::to_string(n++);
        serve(download, zipOf(c.entries));
        qentest::LogCapture log;
        EXPECT_EQ(g_resources.extractDownloadedArchive("/downloads/" + download, out, c.prefix, c.strip), c.result) << c.what;
        EXPECT_EQ(filesBelow(writeDir() / out), c.files) << c.what;
    }
    // Nothing reached a folder above the destination.
    EXPECT_EQ(filesBelow(writeDir()).count("x.txt"), 0u);
    EXPECT_FALSE(std::filesystem::exists(writeDir().parent_path() / "x.txt"));
    EXPECT_FALSE(std::filesystem::exists(writeDir().parent_path() / "y.txt"));
}

TEST_F(ExtractTest, BrokenArchivesFailWithTheirLine)
{
    std::string spoiled = zipOf({ { "a.txt", std::string(4000, 'a') + std::string(4000, 'b') } });
    // Inside the deflated data of the one entry.
    spoiled[60] = static_cast<char>(spoiled[60] ^ 0x55);
    spoiled[61] = static_cast<char>(spoiled[61] ^ 0x55);
    serve("empty", "");
    serve("junk", "this is no archive at all");
    serve("spoiled", spoiled);

    const struct { const char* name; std::string line; } cases[] = {
        { "missing", "Cannot find downloaded archive 'missing'" },
        { "empty", "Downloaded archive 'empty' is empty" },
        { "junk", "Unable to open downloaded archive 'junk': " },
        { "spoiled", "Unable to read archive entry 'a.txt' from 'spoiled': " },
    };
    for (const auto& c : cases) {
        qentest::LogCapture log;
        EXPECT_FALSE(g_resources.extractDownloadedZip(c.name, "out", "", false)) << c.name;
        EXPECT_NE(log.text().find(c.line), std::string::npos) << log.text();
    }
    EXPECT_TRUE(filesBelow(writeDir() / "out").empty());
}

TEST_F(ExtractTest, AnEntryOrAnArchiveBeyondTheCapStopsTheExtraction)
{
    serve("big", zipOf({ { "big.bin", "", AE_IFREG, Limit + 1 }, { "after.txt", "a" } }));
    {
        qentest::LogCapture log;
        EXPECT_FALSE(g_resources.extractDownloadedArchive("big", "out", "", false));
        EXPECT_NE(log.text().find("Archive entry 'big.bin' from 'big' exceeds 268435456 bytes"), std::string::npos);
    }
    EXPECT_TRUE(filesBelow(writeDir() / "out").empty());

    serve("many", zipOf({ { "one.bin", "", AE_IFREG, Limit / 2 }, { "two.bin", "", AE_IFREG, Limit / 2 + 1 } }));
    qentest::LogCapture log;
    EXPECT_FALSE(g_resources.extractDownloadedArchive("many", "many", "", false));
    EXPECT_NE(log.text().find("Archive 'many' unpacks to more than 268435456 bytes"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(writeDir() / "many" / "one.bin"));
    EXPECT_FALSE(std::filesystem::exists(writeDir() / "many" / "two.bin"));
}

using LzmaDownloadTest = DownloadSession;

TEST_F(LzmaDownloadTest, OutputUpToTheLimitIsWrittenAndOneByteMoreIsRefused)
{
    serve("exact.xz", xzZeros(Limit));
    serve("over.xz", xzZeros(Limit + 1));
    EXPECT_TRUE(g_resources.writeDownloadedFile("downloads/exact.xz", "maps/exact.bin", true));
    EXPECT_EQ(std::filesystem::file_size(writeDir() / "maps" / "exact.bin"), Limit);

    qentest::LogCapture log;
    EXPECT_FALSE(g_resources.writeDownloadedFile("over.xz", "maps/over.bin", true));
    EXPECT_NE(log.text().find("LZMA decompression output exceeded limit (268435456 bytes)"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(writeDir() / "maps" / "over.bin"));
}

// An xz stream whose block header asks for a 4 GiB dictionary, its CRC fixed up.
std::string hugeDictionaryXz()
{
    std::string xz = xzZeros(1000);
    const size_t header = 12;
    const size_t headerSize = (static_cast<uint8_t>(xz[header]) + 1) * 4;
    const uint8_t flags = static_cast<uint8_t>(xz[header + 1]);
    size_t at = header + 2;
    auto skipVarint = [&] { while (static_cast<uint8_t>(xz[at++]) & 0x80) {} };
    if (flags & 0x40)
        skipVarint();
    if (flags & 0x80)
        skipVarint();
    EXPECT_EQ(static_cast<uint8_t>(xz[at]), 0x21); // LZMA2
    EXPECT_EQ(static_cast<uint8_t>(xz[at + 1]), 1);
    xz[at + 2] = 40;
    const uint32_t crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(xz.data() + header), static_cast<uInt>(headerSize - 4)));
    for (int i = 0; i < 4; ++i)
        xz[header + headerSize - 4 + i] = static_cast<char>(crc >> (8 * i));
    return xz;
}

TEST_F(LzmaDownloadTest, BadStreamsFailWithTheirLine)
{
    std::string truncated = xzZeros(100000);
    truncated.resize(truncated.size() / 2);
    serve("garbage", "definitely not lzma data");
    serve("truncated", truncated);
    serve("huge", hugeDictionaryXz());

    const struct { const char* name; std::string line; } cases[] = {
        { "garbage", "LZMA decompression failed: 7" },
        { "truncated", "LZMA decompression failed: 10" },
        { "huge", "LZMA decompression failed: 6" },
        { "missing", "Cannot find downloaded file 'missing'" },
    };
    for (const auto& c : cases) {
        qentest::LogCapture log;
        EXPECT_FALSE(g_resources.writeDownloadedFile(c.name, "out.bin", true)) << c.name;
        EXPECT_NE(log.text().find(c.line), std::string::npos) << c.name << ": " << log.text();
    }
    EXPECT_FALSE(std::filesystem::exists(writeDir() / "out.bin"));

    // Without decompression the bytes are written as they came.
    EXPECT_TRUE(g_resources.writeDownloadedFile("garbage", "\\raw\\garbage.txt", false));
    EXPECT_EQ(readDisk(writeDir() / "raw" / "garbage.txt"), "definitely not lzma data");
}

class WorkDirWriteTest : public DownloadSession
{
protected:
    void expectRestored()
    {
        EXPECT_EQ(g_resources.getWriteDir(), writeDir().string());
        const auto paths = g_resources.getSearchPaths();
        ASSERT_FALSE(paths.empty());
        EXPECT_EQ(paths.front(), g_resources.getWorkDir());
        EXPECT_EQ(std::count(paths.begin(), paths.end(), g_resources.getWorkDir()), 1);
        EXPECT_EQ(std::count(paths.begin(), paths.end(), writeDir().string()), 1);
        // Reads still find the work directory's files, writes go to the write directory.
        EXPECT_TRUE(g_resources.fileExists("/init.lua"));
        EXPECT_TRUE(g_resources.writeFileContents("after.txt", "x"));
        EXPECT_TRUE(std::filesystem::exists(writeDir() / "after.txt"));
    }
};

TEST_F(WorkDirWriteTest, VariantsWriteIntoTheWorkDirectoryAndRestoreTheWriteDirectory)
{
    serve("file.txt", "F");
    serve("pack.zip", zipOf({ { "pkg/a.txt", "A" } }));

    EXPECT_TRUE(g_resources.writeDownloadedFileToWorkDir("file.txt", "dl/file.txt", false));
    expectRestored();
    EXPECT_TRUE(g_resources.extractDownloadedArchiveToWorkDir("pack.zip", "unpacked", "pkg", true));
    expectRestored();
    EXPECT_TRUE(g_resources.writeFileContentsToWorkDir("notes/n.txt", "N"));
    expectRestored();
    {
        qentest::LogCapture log;
        EXPECT_FALSE(g_resources.writeDownloadedFileToWorkDir("missing", "m.txt", false));
    }
    expectRestored();

    EXPECT_EQ(readDisk(workDir() / "dl" / "file.txt"), "F");
    EXPECT_EQ(readDisk(workDir() / "unpacked" / "a.txt"), "A");
    EXPECT_EQ(readDisk(workDir() / "notes" / "n.txt"), "N");
}

TEST_F(WorkDirWriteTest, AWorkDirectoryThatCannotBeWrittenChangesNothing)
{
    serve("a.txt", "A");
    std::filesystem::remove_all(workDir());
    qentest::LogCapture log;
    EXPECT_FALSE(g_resources.writeFileContentsToWorkDir("x.txt", "x"));
    g_resources.updateFiles({ "a.txt" });
    EXPECT_NE(log.text().find("Cannot update client files: the work directory"), std::string::npos) << log.text();
    EXPECT_EQ(g_resources.getWriteDir(), writeDir().string());
    EXPECT_FALSE(std::filesystem::exists(writeDir() / "a.txt"));
    EXPECT_FALSE(std::filesystem::exists(writeDir() / "x.txt"));
}

TEST_F(WorkDirWriteTest, UpdateFilesCopiesTheNamedDownloadsOverTheInstallation)
{
    serve("a.txt", "new a");
    serve("b.txt", "new b");
    serve("lib/c.dat", "new c");
    qentest::LogCapture log;
    g_resources.updateFiles({ "", "/a.txt", "b.txt", "lib/c.dat", "missing.txt", "../evil.txt", "C:/evil.txt" });
    const std::string text = log.text();

    EXPECT_EQ(readDisk(workDir() / "a.txt"), "new a");
    EXPECT_EQ(readDisk(workDir() / "b.txt"), "new b");
    EXPECT_EQ(readDisk(workDir() / "lib" / "c.dat"), "new c");
    EXPECT_NE(text.find("Updating client, 7 files"), std::string::npos);
    EXPECT_NE(text.find("Cannot find file: missing.txt in downloads"), std::string::npos);
    EXPECT_NE(text.find("Cannot write file: ../evil.txt"), std::string::npos);
    EXPECT_NE(text.find("Cannot write file: C:/evil.txt"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(workDir().parent_path() / "evil.txt"));
    expectRestored();
}

TEST_F(WorkDirWriteTest, UpdateExecutableWritesAWholeRunnableFileBesideTheRunningOne)
{
    const std::string binary = std::string("\x7f" "ELF", 4) + std::string(100000, '\x90');
    serve("client.bin", binary);
    {
        qentest::LogCapture log;
        g_resources.updateExecutable("/client.bin");
        EXPECT_NE(log.text().find("Updating binary file: "), std::string::npos);
    }
    expectRestored();

    const std::string stem = g_resources.getExecutablePath().stem().string();
    std::vector<std::filesystem::path> made;
    for (const auto& entry : std::filesystem::directory_iterator(workDir()))
        if (entry.path().filename().string().starts_with(stem + "-"))
            made.push_back(entry.path());
    ASSERT_EQ(made.size(), 1u);
    const std::string name = made[0].filename().string();
    EXPECT_TRUE(std::regex_match(name, std::regex(stem + "-[0-9]{10,}" + g_resources.getExecutablePath().extension().string())))
        << name;
    EXPECT_EQ(readDisk(made[0]), binary);
    struct stat st{};
    ASSERT_EQ(::stat(made[0].c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);

    // A name that cannot be opened is reported and leaves the write directory as it was.
    for (const auto& path : made)
        std::filesystem::remove(path);
    const int64_t now = std::time(nullptr);
    for (int64_t t = now; t < now + 5; ++t)
        std::filesystem::create_directories(workDir() / (stem + "-" + std::to_string(t) + g_resources.getExecutablePath().extension().string()));
    {
        qentest::LogCapture log;
        g_resources.updateExecutable("client.bin");
        EXPECT_NE(log.text().find("Can't open " + stem + "-"), std::string::npos) << log.text();
    }
    expectRestored();

    // Bad requests are reported and the client keeps running.
    for (const auto& [request, line] : std::vector<std::pair<std::string, std::string>>{
             { "ab", "Invalid executable name" }, { "/nope.bin", "Cannot find executable: nope.bin in downloads" } }) {
        qentest::LogCapture log;
        g_resources.updateExecutable(request);
        EXPECT_NE(log.text().find(line), std::string::npos) << request;
        expectRestored();
    }
}

}
