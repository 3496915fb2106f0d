#include "resources_support.h"

#include "resources/appendedarchiveio.h"
#include "resources/exearchive.h"

#include <archive.h>
#include <archive_entry.h>
#include <physfs.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <random>
#include <vector>

using namespace qentest;

namespace {

// A 64-bit ELF file of that many bytes whose section table ends it, its one
// section the text between the headers.
std::string elfProgram(size_t size)
{
    std::string exe(64, '\0');
    exe.replace(0, 6, "\x7f" "ELF\x02\x01");
    exe += patternText(size - 3 * 64);
    exe += std::string(2 * 64, '\0');
    const uint64_t tableAt = size - 2 * 64;
    std::memcpy(&exe[0x28], &tableAt, sizeof(tableAt));
    exe[0x3A] = 64; // entry size
    exe[0x3C] = 2;  // entries
    const uint64_t sectionAt = 64, sectionSize = tableAt - 64;
    exe[tableAt + 64 + 4] = 1;
    std::memcpy(&exe[tableAt + 64 + 0x18], &sectionAt, sizeof(sectionAt));
    std::memcpy(&exe[tableAt + 64 + 0x20], &sectionSize, sizeof(sectionSize));
    return exe;
}

// Something that looks like a program in front of the archive.
std::string fakeExecutable() { return elfProgram(3000); }

exearchive::Located locateIn(const std::string& file)
{
    return exearchive::locate(file.size(), [&file](uint64_t offset, void* buffer, size_t size) {
        if (offset > file.size() || file.size() - offset < size)
            return false;
        std::memcpy(buffer, file.data() + offset, size);
        return true;
    });
}

ZipBuilder releaseArchive()
{
    ZipBuilder zip;
    zip.add("init.lua", "-- init")
        .add("modules.lock", "")
        .add("data/styles/html.css", "body {}", ZipBuilder::Deflate)
        .add("modules/client/client.lua", patternText(20000), ZipBuilder::Deflate)
        .add("modules/client/client.kvmod", "Module\n  name: client\n");
    return zip;
}

std::vector<std::string> mountedSearchPath()
{
    std::vector<std::string> entries;
    char** list = PHYSFS_getSearchPath();
    for (char** i = list; i && *i; ++i)
        entries.emplace_back(*i);
    PHYSFS_freeList(list);
    return entries;
}

TEST(AppendedArchiveScan, FindsTheRegionBehindTheProgram)
{
    const std::string exe = fakeExecutable();
    const std::string zip = releaseArchive().build("release comment");
    const exearchive::Located found = locateIn(exe + zip);
    ASSERT_TRUE(found.region);
    EXPECT_EQ(found.region->base, exe.size());
    EXPECT_EQ(found.region->length, zip.size());

    const exearchive::Located alone = locateIn(zip);
    ASSERT_TRUE(alone.region);
    EXPECT_EQ(alone.region->base, 0u);
}

TEST(AppendedArchiveScan, EndRecordsThatDoNotReachTheEndArePassedOver)
{
    const std::string exe = fakeExecutable();
    ZipBuilder zip = releaseArchive();
    // A whole end record inside the comment, followed by more text, so its
    // own length does not reach the file end.
    const std::string fake = ZipBuilder().add("x", "y").endRecord("") + "trailing words";
    const exearchive::Located found = locateIn(exe + zip.build(fake));
    ASSERT_TRUE(found.region);
    EXPECT_EQ(found.region->base, exe.size());

    // The signature bytes inside the program itself change nothing either.
    const std::string noisy = std::string("PK\x05\x06", 4) + fakeExecutable();
    EXPECT_EQ(locateIn(noisy + zip.build()).region->base, noisy.size());
}

TEST(AppendedArchiveScan, RejectsWhatItCannotMountInPlace)
{
    const std::string exe = fakeExecutable();
    const ZipBuilder zip = releaseArchive();
    std::string damaged = exe + zip.build();
    damaged[exe.size() + zip.bodySize()] = 'X'; // first byte of the central directory

    const ZipBuilder empty;
    // The last record that reaches the end decides, even when an earlier one would pass.
    const std::string lastDecides = exe + zip.build(empty.endRecord(""));

    struct Case
    {
        const char* what;
        std::string file;
    };
    const std::vector<Case> cases{
        { "zero entries", exe + empty.build() },
        { "ZIP64 entry count", exe + zip.build({}, { 0, 0, 0xFFFF, 0xFFFF, -1, -1 }) },
        { "ZIP64 directory size", exe + zip.build({}, { 0, 0, -1, -1, 0xFFFFFFFF, -1 }) },
        { "ZIP64 directory offset", exe + zip.build({}, { 0, 0, -1, -1, -1, 0xFFFFFFFF }) },
        { "spanned", exe + zip.build({}, { 1, 0, -1, -1, -1, -1 }) },
        { "directory on another disk", exe + zip.build({}, { 0, 1, -1, -1, -1, -1 }) },
        { "entry counts differ", exe + zip.build({}, { 0, 0, 4, 5, -1, -1 }) },
        { "offsets beyond the record", exe + zip.build({}, { 0, 0, -1, -1, -1, 0x7FFFFFF0 }) },
        { "damaged directory", damaged },
        { "last record decides", lastDecides },
    };
    for (const Case& c : cases) {
        const exearchive::Located found = locateIn(c.file);
        EXPECT_FALSE(found.region) << c.what;
        EXPECT_TRUE(found.rejected) << c.what;
    }
}

TEST(AppendedArchiveScan, NoEndRecordIsNoArchive)
{
    for (const std::string& file : { fakeExecutable(), std::string(21, 'P'), std::string(), std::string("PK\x05\x06", 4) }) {
        const exearchive::Located found = locateIn(file);
        EXPECT_FALSE(found.region);
        EXPECT_FALSE(found.rejected);
        EXPECT_FALSE(found.cutShort);
    }
}

TEST(AppendedArchiveScan, AnArchiveCutShortIsNoArchiveButSaysSo)
{
    const std::string whole = fakeExecutable() + releaseArchive().build("a long comment");
    const size_t endRecord = 22 + std::string("a long comment").size();
    // Cut inside the comment, inside the end record, inside the central directory.
    for (const size_t cut : { size_t{ 3 }, endRecord - 10, endRecord + 30 }) {
        SCOPED_TRACE(cut);
        const exearchive::Located found = locateIn(whole.substr(0, whole.size() - cut));
        EXPECT_FALSE(found.region);
        EXPECT_TRUE(found.cutShort);
    }
}

TEST(AppendedArchiveScan, AnArchiveThatLostItsEndIsNoArchiveButSaysSo)
{
    const std::string archive = releaseArchive().build();
    const std::string program = fakeExecutable();
    std::string tooLong = program;
    const uint64_t huge = uint64_t{ 1 } << 40;
    std::memcpy(&tooLong[program.size() - 64 + 0x20], &huge, sizeof(huge));
    struct Case
    {
        const char* what;
        std::string file;
        bool endMissing;
    };
    const std::vector<Case> cases{
        { "half the archive", program + archive.substr(0, archive.size() / 2), true },
        { "only the first entry's header", program + archive.substr(0, 30), true },
        { "the program alone", program, false },
        { "bytes that are no archive behind the program", program + patternText(5000), false },
        { "no ELF in front", "\x7f" "ELF" + patternText(3000) + archive.substr(0, archive.size() / 2), false },
        { "a section past the file", tooLong + archive.substr(0, archive.size() / 2), false },
    };
    for (const Case& c : cases) {
        const exearchive::Located found = locateIn(c.file);
        EXPECT_FALSE(found.region) << c.what;
        EXPECT_FALSE(found.cutShort) << c.what;
        EXPECT_EQ(found.endMissing, c.endMissing) << c.what;
    }
    // The whole archive behind the same program mounts as before.
    EXPECT_TRUE(locateIn(program + archive).region);
}

class AppendedArchiveTest : public ResourcesTest
{
protected:
    std::filesystem::path writeRelease(const std::string& archive)
    {
        const std::filesystem::path exe = m_data.path() / "bin" / "quennith";
        writeDiskFile(exe, fakeExecutable() + archive);
        return exe;
    }
};

TEST_F(AppendedArchiveTest, ThreeViewsResolveFromTheFront)
{
    const std::filesystem::path exe = writeRelease(releaseArchive().build());
    LogCapture log;
    ASSERT_TRUE(g_resources.mountAppendedArchive(exe));
    EXPECT_NE(log.text().find("Mounted the archive appended to '" + exe.generic_string() + "'"), std::string::npos);

    EXPECT_TRUE(g_resources.isPackaged());
    EXPECT_EQ(g_resources.getWorkDir(), (m_data.path() / "bin").generic_string() + "/");
    EXPECT_EQ(g_resources.getExecutablePath(), exe);
    EXPECT_EQ(mountedSearchPath(), (std::vector<std::string>{ exearchive::ModulesView, exearchive::DataView, exearchive::WholeView }));
    EXPECT_TRUE(g_resources.getSearchPaths().empty());

    struct Case
    {
        std::string name;
        std::string view;
    };
    const std::vector<Case> cases{
        { "/client/client.lua", exearchive::ModulesView },
        { "/modules/client/client.lua", exearchive::WholeView },
        { "/styles/html.css", exearchive::DataView },
        { "/data/styles/html.css", exearchive::WholeView },
        { "/init.lua", exearchive::WholeView },
        { "/modules.lock", exearchive::WholeView },
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(g_resources.fileExists(c.name)) << c.name;
        EXPECT_EQ(g_resources.getRealDir(c.name), c.view) << c.name;
    }
    EXPECT_EQ(g_resources.readFileContents("/client/client.lua"), patternText(20000));
    EXPECT_EQ(g_resources.readFileContents("/client/client.lua"), g_resources.readFileContents("/modules/client/client.lua"));
    EXPECT_EQ(g_resources.readFileContents("/styles/html.css"), "body {}");
    EXPECT_TRUE(g_resources.directoryExists("/client"));
    EXPECT_TRUE(g_resources.directoryExists("/modules/client"));
    EXPECT_FALSE(g_resources.fileExists("/data/init.lua"));

    EXPECT_EQ(g_resources.getRealPath("/init.lua"), std::string(exearchive::WholeView) + "//init.lua");
    EXPECT_EQ(g_resources.getFileTime("/init.lua"), 0);
}

TEST_F(AppendedArchiveTest, AnArchiveWrittenByLibarchiveMounts)
{
    std::vector<char> buffer(1 << 20);
    size_t used = 0;
    archive* writer = archive_write_new();
    archive_write_set_format_zip(writer);
    ASSERT_EQ(archive_write_open_memory(writer, buffer.data(), buffer.size(), &used), ARCHIVE_OK);
    const std::vector<std::pair<std::string, std::string>> files{
        { "init.lua", "g_app.setName('Quennith')" },
        { "data/setup.kvml", patternText(5000) },
        { "modules/game/game.lua", patternText(70000) },
    };
    for (const auto& [name, content] : files) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, name.c_str());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_size(entry, static_cast<la_int64_t>(content.size()));
        ASSERT_EQ(archive_write_header(writer, entry), ARCHIVE_OK);
        ASSERT_EQ(archive_write_data(writer, content.data(), content.size()), static_cast<la_ssize_t>(content.size()));
        archive_entry_free(entry);
    }
    archive_write_close(writer);
    archive_write_free(writer);

    const std::filesystem::path exe = writeRelease(std::string(buffer.data(), used));
    ASSERT_TRUE(g_resources.mountAppendedArchive(exe));
    EXPECT_EQ(g_resources.readFileContents("/init.lua"), files[0].second);
    EXPECT_EQ(g_resources.readFileContents("/setup.kvml"), files[1].second);
    EXPECT_EQ(g_resources.readFileContents("/game/game.lua"), files[2].second);
    EXPECT_EQ(g_resources.getRealDir("/game/game.lua"), exearchive::ModulesView);
}

TEST_F(AppendedArchiveTest, NoOrBrokenArchiveMountsNothing)
{
    const ZipBuilder zip = releaseArchive();
    std::string brokenEntries = zip.build();
    // The directory starts well but its first entry claims a name longer than the directory.
    brokenEntries[zip.bodySize() + 28] = '\xFF';
    brokenEntries[zip.bodySize() + 29] = '\x7F';

    struct Case
    {
        const char* what;
        std::string archive;
        bool logged;
    };
    const std::vector<Case> cases{
        { "plain program", "", false },
        { "ZIP64 end record", zip.build({}, { 0, 0, 0xFFFF, 0xFFFF, -1, -1 }), true },
        { "broken directory entries", brokenEntries, true },
        { "cut short", zip.build().substr(0, zip.build().size() - 5), true },
        { "cut in half", zip.build().substr(0, zip.build().size() / 2), true },
    };
    for (const Case& c : cases) {
        const std::filesystem::path exe = writeRelease(c.archive);
        LogCapture log;
        EXPECT_FALSE(g_resources.mountAppendedArchive(exe)) << c.what;
        const std::string text = log.text();
        EXPECT_EQ(text.find(exe.generic_string()) != std::string::npos, c.logged) << c.what << ": " << text;
        if (std::string(c.what) == "cut short") {
            EXPECT_NE(text.find("Ignoring the damaged archive appended to '" + exe.generic_string() + "': it is cut short"),
                      std::string::npos)
                << text;
        }
        if (std::string(c.what) == "cut in half") {
            EXPECT_NE(text.find("Ignoring the damaged archive appended to '" + exe.generic_string() +
                                "': its end record is missing"),
                      std::string::npos)
                << text;
        }
        if (c.logged && c.archive == brokenEntries) {
            EXPECT_NE(text.find("Unable to mount the archive appended to '" + exe.generic_string() + "': corrupted"),
                      std::string::npos)
                << text;
        }
        EXPECT_FALSE(g_resources.isPackaged());
        EXPECT_TRUE(mountedSearchPath().empty()) << c.what;
        EXPECT_EQ(g_resources.getWorkDir(), "");
    }

    EXPECT_FALSE(g_resources.mountAppendedArchive(m_data.path() / "does-not-exist"));
    // the test program carries no archive
    EXPECT_FALSE(g_resources.mountAppendedArchive());
}

// A stored entry larger than one read of the archive reader, in a sparse
// file: the reads answered in parts add up to the whole entry.
TEST_F(AppendedArchiveTest, AnEntryOfMoreThanOneGibibyteReadsWhole)
{
    constexpr uint64_t Size = (uint64_t{ 1 } << 30) + 4096;
    std::error_code ec;
    const auto space = std::filesystem::space(m_data.path(), ec);
    if (ec || space.available < 2 * Size)
        GTEST_SKIP() << "needs 2 GiB free beside " << m_data.str() << " in case the file system writes holes out";

    const std::string name = "big.bin";
    const std::string head = "head";
    const std::string tail = "tail";
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(head.data()), static_cast<uInt>(head.size()));
    {
        const std::vector<Bytef> zeros(1 << 20);
        uint64_t left = Size - head.size() - tail.size();
        while (left > 0) {
            const uInt chunk = static_cast<uInt>(std::min<uint64_t>(left, zeros.size()));
            crc = crc32(crc, zeros.data(), chunk);
            left -= chunk;
        }
        crc = crc32(crc, reinterpret_cast<const Bytef*>(tail.data()), static_cast<uInt>(tail.size()));
    }
    const auto le = [](std::string& out, uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    const auto header = [&](uint32_t signature, bool central, uint32_t offset) {
        std::string h;
        le(h, signature, 4);
        if (central)
            le(h, 20, 2);
        le(h, 20, 2);
        le(h, 0, 2); // flags
        le(h, 0, 2); // stored
        le(h, 0x6000, 2);
        le(h, 0x5A21, 2);
        le(h, crc, 4);
        le(h, Size, 4);
        le(h, Size, 4);
        le(h, name.size(), 2);
        le(h, 0, 2);
        if (central) {
            le(h, 0, 2);
            le(h, 0, 2);
            le(h, 0, 2);
            le(h, 0, 4);
            le(h, offset, 4);
        }
        return h + name;
    };

    const std::string program = fakeExecutable();
    const std::string local = header(0x04034B50, false, 0);
    const std::string directory = header(0x02014B50, true, 0);
    std::string end;
    le(end, 0x06054B50, 4);
    le(end, 0, 2);
    le(end, 0, 2);
    le(end, 1, 2);
    le(end, 1, 2);
    le(end, directory.size(), 4);
    le(end, local.size() + Size, 4);
    le(end, 0, 2);

    const std::filesystem::path exe = m_data.path() / "bin" / "quennith";
    std::filesystem::create_directories(exe.parent_path());
    {
        std::ofstream out(exe, std::ios::binary);
        out << program << local << head;
        out.seekp(static_cast<std::streamoff>(program.size() + local.size() + Size - tail.size()));
        out << tail << directory << end;
        ASSERT_TRUE(out.good()) << "unable to write " << exe;
    }

    ASSERT_TRUE(g_resources.mountAppendedArchive(exe));
    // A lookup that fails first leaves an error behind that the read must not report.
    EXPECT_FALSE(g_resources.fileExists("/missing.bin"));
    std::string content;
    ASSERT_NO_THROW(content = g_resources.readFileContents("/" + name));
    ASSERT_EQ(content.size(), Size);
    EXPECT_EQ(content.substr(0, head.size()), head);
    EXPECT_EQ(content.substr(Size - tail.size()), tail);
    EXPECT_EQ(content[Size / 2], '\0');
}

TEST_F(AppendedArchiveTest, AFailedReadNamesItsOwnCause)
{
    ZipBuilder zip = releaseArchive();
    zip.add("spoilt.txt", patternText(3000), ZipBuilder::Stored, { 0, 0x1234, 0, 0xFFFF });
    ASSERT_TRUE(g_resources.mountAppendedArchive(writeRelease(zip.build())));
    EXPECT_FALSE(g_resources.fileExists("/missing.txt"));
    try {
        g_resources.readFileContents("/spoilt.txt");
        ADD_FAILURE() << "a damaged entry was read";
    } catch (const std::exception& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find("unable to read file '/spoilt.txt': corrupted"), std::string::npos) << text;
        EXPECT_EQ(text.find("not found"), std::string::npos) << text;
    }
}

// Damage anywhere in a release: whatever mounts reads or fails cleanly, and
// the settings beside it are written whole every time.
TEST_F(AppendedArchiveTest, RandomByteChangesNeverCrashOrTearTheSettings)
{
    const std::string program = fakeExecutable();
    const std::string archive = releaseArchive().build("release");
    const std::string settings = "settings\n  volume: 7\n";
    std::mt19937 random(4711);
    for (int round = 0; round < 400; ++round) {
        std::string damaged = archive;
        const size_t at = random() % damaged.size();
        damaged[at] = static_cast<char>(damaged[at] ^ (1 + random() % 255));
        const std::filesystem::path exe = writeRelease(damaged);

        LogCapture log;
        if (g_resources.mountAppendedArchive(exe)) {
            for (const auto& name : g_resources.listDirectoryFiles("/", true, false, true)) {
                try {
                    g_resources.readFileContents(name);
                } catch (const std::exception&) {
                }
            }
        }
        ASSERT_TRUE(g_resources.setWriteDir(m_write.str())) << round;
        ASSERT_TRUE(g_resources.writeFileContents("/config.kvml", settings)) << round;
        ASSERT_EQ(readDiskFile(m_write.path() / "config.kvml"), settings) << round;
        g_resources.terminate();
        g_resources.init(nullptr);
    }
}

TEST_F(AppendedArchiveTest, RegionReaderStaysInsideItsRegion)
{
    const std::filesystem::path file = m_data.path() / "region.bin";
    writeDiskFile(file, "headDATAtail");
    PHYSFS_Io* io = AppendedArchiveIo::create(file, exearchive::Region{ 4, 4 });
    ASSERT_NE(io, nullptr);

    char buffer[16] = {};
    EXPECT_EQ(io->length(io), 4);
    EXPECT_EQ(io->read(io, buffer, sizeof(buffer)), 4);
    EXPECT_EQ(std::string(buffer, 4), "DATA");
    EXPECT_EQ(io->read(io, buffer, 1), 0);

    EXPECT_EQ(io->seek(io, 5), 0);
    EXPECT_EQ(io->tell(io), 4);
    EXPECT_EQ(io->seek(io, 2), 1);
    PHYSFS_Io* copy = io->duplicate(io);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->tell(copy), 2);
    EXPECT_EQ(copy->read(copy, buffer, 8), 2);
    EXPECT_EQ(std::string(buffer, 2), "TA");
    EXPECT_EQ(io->tell(io), 2); // the copy reads on its own
    copy->destroy(copy);
    EXPECT_EQ(io->seek(io, 4), 1);
    EXPECT_EQ(io->read(io, buffer, 1), 0);
    io->destroy(io);

    EXPECT_EQ(AppendedArchiveIo::create(m_data.path() / "none.bin", exearchive::Region{ 0, 1 }), nullptr);
}

}
