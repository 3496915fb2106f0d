#include "resources_support.h"

#include "app/stdext/exception.h"
#include "resources/binarytree.h"

using namespace qentest;

namespace {

bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

class FileStreamTest : public ResourcesTest
{
protected:
    void SetUp() override
    {
        ResourcesTest::SetUp();
        LogCapture log;
        ASSERT_TRUE(g_resources.setWriteDir(m_write.str()));
    }

    void writeBytes(const std::string& name, const std::string& bytes)
    {
        writeDiskFile(m_write.path() / name, bytes);
    }

    FileStreamPtr open(const std::string& name, bool cached)
    {
        FileStreamPtr file = g_resources.openFile(name);
        if (cached)
            file->cache();
        return file;
    }
};

constexpr char ExpectedBytes[] =
    "\x01"
    "\x03\x02"
    "\x07\x06\x05\x04"
    "\x0F\x0E\x0D\x0C\x0B\x0A\x09\x08"
    "\xFF"
    "\xFE\xFF"
    "\xFD\xFF\xFF\xFF"
    "\xFC\xFF\xFF\xFF\xFF\xFF\xFF\xFF"
    "\x05\x00hello"
    "\x00\x00"
    "\xFE\x07\xFF";
const std::string Expected(ExpectedBytes, sizeof(ExpectedBytes) - 1);

void writeEverything(FileStream& file)
{
    file.addU8(0x01);
    file.addU16(0x0203);
    file.addU32(0x04050607);
    file.addU64(0x08090A0B0C0D0E0FULL);
    file.add8(-1);
    file.add16(-2);
    file.add32(-3);
    file.add64(-4);
    file.addString("hello");
    file.addString("");
    file.startNode(7);
    file.endNode();
}

TEST_F(FileStreamTest, WritersProduceLittleEndianBytesInBothModes)
{
    for (bool cached : { false, true }) {
        FileStreamPtr file = g_resources.createFile("/out.bin");
        if (cached)
            file->cache();
        writeEverything(*file);
        if (cached) {
            EXPECT_EQ(file->size(), Expected.size());
            file->flush();
        }
        file->close();
        EXPECT_EQ(readDiskFile(m_write.path() / "out.bin"), Expected) << cached;
    }
}

TEST_F(FileStreamTest, GettersReadEveryWidthInBothModes)
{
    writeBytes("in.bin", Expected);
    for (bool cached : { false, true }) {
        SCOPED_TRACE(cached ? "cache mode" : "file mode");
        FileStreamPtr file = open("/in.bin", cached);
        EXPECT_EQ(file->isCaching(), cached);
        EXPECT_EQ(file->size(), Expected.size());
        EXPECT_EQ(file->getU8(), 0x01);
        EXPECT_EQ(file->getU16(), 0x0203);
        EXPECT_EQ(file->getU32(), 0x04050607u);
        EXPECT_EQ(file->getU64(), 0x08090A0B0C0D0E0FULL);
        EXPECT_EQ(file->get8(), -1);
        EXPECT_EQ(file->get16(), -2);
        EXPECT_EQ(file->get32(), -3);
        EXPECT_EQ(file->get64(), -4);
        EXPECT_EQ(file->getString(), "hello");
        EXPECT_EQ(file->getString(), "");
        EXPECT_EQ(file->tell(), Expected.size() - 3);
        EXPECT_NE(file->getBinaryTree(), nullptr);
        EXPECT_EQ(file->tell(), Expected.size() - 2);
        EXPECT_EQ(errorOf([&] { file->getBinaryTree(); }), "failed to read node start (getBinaryTree): 7");
        file->skip(1);
        EXPECT_TRUE(file->eof());
    }
}

TEST_F(FileStreamTest, ReadingPastTheEndNamesTheFile)
{
    writeBytes("short.bin", "abc");
    using Getter = std::function<void(FileStream&)>;
    const std::vector<std::pair<const char*, Getter>> getters{
        { "getU8", [](FileStream& f) { f.getU8(); } },   { "get8", [](FileStream& f) { f.get8(); } },
        { "getU16", [](FileStream& f) { f.getU16(); } }, { "get16", [](FileStream& f) { f.get16(); } },
        { "getU32", [](FileStream& f) { f.getU32(); } }, { "get32", [](FileStream& f) { f.get32(); } },
        { "getU64", [](FileStream& f) { f.getU64(); } }, { "get64", [](FileStream& f) { f.get64(); } },
    };
    for (const auto& [what, getter] : getters) {
        // Cached: the bare message, and the position stays.
        FileStreamPtr cached = open("/short.bin", true);
        cached->seek(3);
        EXPECT_EQ(errorOf([&] { getter(*cached); }), "in file '/short.bin': read failed") << what;
        EXPECT_EQ(cached->tell(), 3u);

        // File mode adds PhysFS's text.
        FileStreamPtr file = open("/short.bin", false);
        file->seek(3);
        const std::string error = errorOf([&] { getter(*file); });
        EXPECT_TRUE(startsWith(error, "in file '/short.bin': read failed: ")) << what << ": " << error;
        EXPECT_GT(error.size(), std::string("in file '/short.bin': read failed: ").size()) << what;
    }

    FileStreamPtr cached = open("/short.bin", true);
    cached->seek(1);
    EXPECT_EQ(errorOf([&] { cached->getU32(); }), "in file '/short.bin': read failed");
    EXPECT_EQ(cached->getU16(), 'b' | ('c' << 8));
}

TEST_F(FileStreamTest, SeekAndSkipInTheCache)
{
    writeBytes("ten.bin", "0123456789");
    FileStreamPtr file = open("/ten.bin", true);
    file->seek(10);
    EXPECT_TRUE(file->eof());
    EXPECT_EQ(errorOf([&] { file->seek(11); }), "in file '/ten.bin': seek failed");
    EXPECT_EQ(file->tell(), 10u);

    file->seek(4);
    file->skip(6);
    EXPECT_EQ(file->tell(), 10u);
    file->seek(4);
    EXPECT_EQ(errorOf([&] { file->skip(7); }), "in file '/ten.bin': seek failed");
    // a length that wraps the 32-bit position is past the end too
    EXPECT_EQ(errorOf([&] { file->skip(0xFFFFFFFF); }), "in file '/ten.bin': seek failed");
    EXPECT_EQ(file->tell(), 4u);

    FileStreamPtr plain = open("/ten.bin", false);
    plain->seek(4);
    plain->skip(2);
    EXPECT_EQ(plain->tell(), 6u);
    EXPECT_FALSE(plain->eof());
}

TEST_F(FileStreamTest, Strings)
{
    std::string bytes;
    ZipBuilder::put16(bytes, 8191);
    bytes += std::string(8191, 's');
    ZipBuilder::put16(bytes, 8192);
    bytes += "rest";
    writeBytes("strings.bin", bytes);

    for (bool cached : { false, true }) {
        SCOPED_TRACE(cached ? "cache mode" : "file mode");
        FileStreamPtr file = open("/strings.bin", cached);
        EXPECT_EQ(file->getString(), std::string(8191, 's'));
        EXPECT_EQ(errorOf([&] { file->getString(); }),
                  "in file '/strings.bin': [FileStream::getString] - Read failed because string is too big");
        EXPECT_EQ(file->tell(), 8195u); // the two length bytes stay consumed
    }

    // A body shorter than its length never becomes a string.
    std::string cut;
    ZipBuilder::put16(cut, 10);
    cut += "only6b";
    writeBytes("cut.bin", cut);
    FileStreamPtr cached = open("/cut.bin", true);
    EXPECT_EQ(errorOf([&] { cached->getString(); }), "in file '/cut.bin': [FileStream::getString] - Read failed");
    EXPECT_EQ(cached->tell(), 2u);
    FileStreamPtr file = open("/cut.bin", false);
    EXPECT_TRUE(startsWith(errorOf([&] { file->getString(); }), "in file '/cut.bin': read failed: "));
}

TEST_F(FileStreamTest, ReadCopiesWholeItems)
{
    writeBytes("ten.bin", "0123456789");
    FileStreamPtr cached = open("/ten.bin", true);
    char buffer[12] = {};
    EXPECT_EQ(cached->read(buffer, 4, 3), 2);
    EXPECT_EQ(std::string(buffer, 8), "01234567");
    EXPECT_EQ(cached->tell(), 8u);
    EXPECT_EQ(cached->read(buffer, 1, 5), 2);
    EXPECT_EQ(cached->read(buffer, 1, 5), 0);

    FileStreamPtr file = open("/ten.bin", false);
    EXPECT_EQ(file->read(buffer, 12), 10);
    EXPECT_EQ(file->read(buffer, 1), 0);
}

TEST_F(FileStreamTest, CachingKeepsThePlaceAndDropsTheHandle)
{
    writeBytes("ten.bin", "0123456789");
    FileStreamPtr file = open("/ten.bin", false);
    file->seek(4);
    file->cache();
    EXPECT_EQ(file->tell(), 4u);
    EXPECT_EQ(file->getU8(), '4');
    EXPECT_EQ(errorOf([&] { file->flush(); }), "in file '/ten.bin': filestream is not writeable");

    file->close();
    EXPECT_EQ(file->tell(), 0u);
    EXPECT_EQ(file->size(), 0u);
    EXPECT_TRUE(file->isCaching());
}

TEST_F(FileStreamTest, CachedWriterAppendsBytesButOverwritesWiderValues)
{
    FileStreamPtr file = g_resources.createFile("/w.bin");
    file->cache();
    file->write("0123456789", 10);
    file->seek(0);
    file->addU8(7);
    EXPECT_EQ(file->size(), 11u);
    EXPECT_EQ(file->tell(), 1u);
    file->seek(0);
    file->addU16(7);
    EXPECT_EQ(file->size(), 11u);
    file->seek(9);
    file->write("xyz", 3); // grows the cache
    file->flush();
    file->close();
    EXPECT_EQ(readDiskFile(m_write.path() / "w.bin"), std::string("\x07\x00" "2345678xyz", 12));
}

TEST_F(FileStreamTest, ACachedWriterReadsBackFromItsCopy)
{
    FileStreamPtr file = g_resources.createFile("/back.bin");
    file->cache();
    file->addString("hi");
    file->addU32(0x01020304);
    file->addString("");
    file->seek(0);
    EXPECT_EQ(file->getString(), "hi");
    EXPECT_EQ(file->getU32(), 0x01020304u);
    EXPECT_EQ(file->getString(), "");
    EXPECT_TRUE(file->eof());
    EXPECT_EQ(errorOf([&] { file->getU8(); }), "in file '/back.bin': read failed");
    file->flush();
    file->close();
    EXPECT_EQ(readDiskFile(m_write.path() / "back.bin"), std::string("\x02\x00hi\x04\x03\x02\x01\x00\x00", 10));
}

TEST_F(FileStreamTest, CreateAppendAndTheirFailures)
{
    {
        FileStreamPtr file = g_resources.createFile("log.txt");
        file->write("one ", 4);
    }
    {
        FileStreamPtr file = g_resources.appendFile("log.txt");
        file->write("two", 3);
        EXPECT_EQ(file->name(), "log.txt");
    }
    EXPECT_EQ(readDiskFile(m_write.path() / "log.txt"), "one two");

    FileStreamPtr reader = g_resources.openFile("/log.txt");
    EXPECT_TRUE(startsWith(errorOf([&] { reader->addU32(1); }), "in file '/log.txt': write failed: "));
    EXPECT_TRUE(startsWith(errorOf([&] { reader->write("x", 1); }), "in file '/log.txt': write failed: "));
    EXPECT_TRUE(startsWith(errorOf([&] { reader->addU8(1); }), "in file '/log.txt': write failed: "));

    FileStreamPtr writer = g_resources.createFile("long.txt");
    EXPECT_EQ(errorOf([&] { writer->addString(std::string(70000, 'x')); }), "in file 'long.txt': too long string");
    writer->close();
    EXPECT_EQ(readDiskFile(m_write.path() / "long.txt"), "");

    g_resources.terminate();
    g_resources.init(nullptr);
    EXPECT_TRUE(startsWith(errorOf([] { g_resources.createFile("x.bin"); }), "failed to create file 'x.bin': "));
    EXPECT_TRUE(startsWith(errorOf([] { g_resources.appendFile("x.bin"); }), "failed to append file 'x.bin': "));
}

TEST_F(FileStreamTest, StreamsOutlivingTheFileSystemOnlyFreeMemory)
{
    writeBytes("ten.bin", "0123456789");
    FileStreamPtr file = open("/ten.bin", false);
    g_resources.terminate();
    file.reset(); // must not touch PhysFS's released handle
    g_resources.init(nullptr);
}

}
