#pragma once

#include "app/stdext/exception.h"
#include "resources/resourcemanager.h"
#include "resources/logcapture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace qentest {

// The text of the engine exception the call throws, "no error" when none.
inline std::string errorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const stdext::exception& e) {
        return e.what();
    }
    return "no error";
}

inline std::string readDiskFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeDiskFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class TempDir
{
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qen-res-XXXXXX").string();
        char* made = mkdtemp(pattern.data());
        if (!made)
            throw std::runtime_error("mkdtemp failed");
        m_path = made;
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(m_path, ec);
    }
    const std::filesystem::path& path() const { return m_path; }
    std::string str() const { return m_path.string(); }

private:
    std::filesystem::path m_path;
};

struct ZipEntryOptions
{
    uint16_t flags{ 0 };
    uint32_t crcXor{ 0 };       // spoils the stored CRC
    uint64_t truncateData{ 0 }; // bytes dropped from the end of the data
    uint16_t methodOverride{ 0xFFFF };
};

struct ZipEndRecord
{
    uint16_t disk{ 0 };
    uint16_t directoryDisk{ 0 };
    int32_t entriesHere{ -1 }; // -1: the real count
    int32_t entries{ -1 };
    int64_t directorySize{ -1 };
    int64_t directoryOffset{ -1 };
};

// Builds ZIP archives byte by byte, so tests can also make broken ones.
class ZipBuilder
{
public:
    enum Method : uint16_t { Stored = 0, Deflate = 8 };

    ZipBuilder& add(const std::string& name, const std::string& content, Method method = Stored, ZipEntryOptions options = {})
    {
        std::string data = method == Deflate ? deflateRaw(content) : content;
        if (options.truncateData)
            data.resize(data.size() - std::min<size_t>(data.size(), options.truncateData));
        const uint16_t storedMethod = options.methodOverride != 0xFFFF ? options.methodOverride : static_cast<uint16_t>(method);
        const uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(content.data()),
                                                         static_cast<uInt>(content.size()))) ^ options.crcXor;

        const uint32_t offset = static_cast<uint32_t>(m_body.size());
        put32(m_body, 0x04034B50);
        put16(m_body, 20);
        put16(m_body, options.flags);
        put16(m_body, storedMethod);
        put16(m_body, 0x6000); // 12:00
        put16(m_body, 0x5A21); // 2025-01-01
        put32(m_body, crc);
        put32(m_body, static_cast<uint32_t>(data.size()));
        put32(m_body, static_cast<uint32_t>(content.size()));
        put16(m_body, static_cast<uint16_t>(name.size()));
        put16(m_body, 0);
        m_body += name;
        m_body += data;

        put32(m_directory, 0x02014B50);
        put16(m_directory, 20);
        put16(m_directory, 20);
        put16(m_directory, options.flags);
        put16(m_directory, storedMethod);
        put16(m_directory, 0x6000);
        put16(m_directory, 0x5A21);
        put32(m_directory, crc);
        put32(m_directory, static_cast<uint32_t>(data.size()));
        put32(m_directory, static_cast<uint32_t>(content.size()));
        put16(m_directory, static_cast<uint16_t>(name.size()));
        put16(m_directory, 0);
        put16(m_directory, 0);
        put16(m_directory, 0);
        put16(m_directory, 0);
        put32(m_directory, 0);
        put32(m_directory, offset);
        m_directory += name;
        ++m_entries;
        return *this;
    }

    std::string build(const std::string& comment = {}, ZipEndRecord end = {}) const
    {
        std::string out = m_body + m_directory;
        out += endRecord(comment, end);
        return out;
    }

    std::string endRecord(const std::string& comment, ZipEndRecord end = {}) const
    {
        std::string out;
        put32(out, 0x06054B50);
        put16(out, end.disk);
        put16(out, end.directoryDisk);
        put16(out, static_cast<uint16_t>(end.entriesHere >= 0 ? end.entriesHere : m_entries));
        put16(out, static_cast<uint16_t>(end.entries >= 0 ? end.entries : m_entries));
        put32(out, static_cast<uint32_t>(end.directorySize >= 0 ? end.directorySize : m_directory.size()));
        put32(out, static_cast<uint32_t>(end.directoryOffset >= 0 ? end.directoryOffset : m_body.size()));
        put16(out, static_cast<uint16_t>(comment.size()));
        out += comment;
        return out;
    }

    size_t directorySize() const { return m_directory.size(); }
    size_t bodySize() const { return m_body.size(); }

    static std::string deflateRaw(const std::string& content)
    {
        z_stream zs{};
        deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        std::string out(deflateBound(&zs, static_cast<uLong>(content.size())), '\0');
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
        zs.avail_in = static_cast<uInt>(content.size());
        zs.next_out = reinterpret_cast<Bytef*>(out.data());
        zs.avail_out = static_cast<uInt>(out.size());
        deflate(&zs, Z_FINISH);
        out.resize(zs.total_out);
        deflateEnd(&zs);
        return out;
    }

    static void put16(std::string& out, uint16_t v)
    {
        out += static_cast<char>(v & 0xFF);
        out += static_cast<char>(v >> 8);
    }
    static void put32(std::string& out, uint32_t v)
    {
        put16(out, static_cast<uint16_t>(v & 0xFFFF));
        put16(out, static_cast<uint16_t>(v >> 16));
    }

private:
    std::string m_body;
    std::string m_directory;
    uint16_t m_entries{ 0 };
};

// A text that compresses well but is not uniform, so seeks inside it show.
inline std::string patternText(size_t size)
{
    std::string text;
    text.reserve(size);
    uint32_t x = 12345;
    while (text.size() < size) {
        x = x * 1103515245 + 12345;
        text += static_cast<char>('a' + (x >> 16) % 7);
    }
    return text;
}

// Starts and ends the virtual file system around each test.
class ResourcesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_resources.init(nullptr);
        m_cwd = std::filesystem::current_path();
    }
    void TearDown() override
    {
        std::filesystem::current_path(m_cwd);
        g_resources.setSourcePathHook({});
        g_resources.setDrawPoolActiveHook({});
        g_resources.setDownloadLookupHook({});
        g_resources.setUserDirOverride({});
        g_resources.terminate();
    }

    // A directory mounted at the root, with these files in it.
    void mountFiles(const std::vector<std::pair<std::string, std::string>>& files)
    {
        for (const auto& [name, content] : files)
            writeDiskFile(m_data.path() / name, content);
        ASSERT_TRUE(g_resources.addSearchPath(m_data.str(), true));
    }

    TempDir m_data;
    TempDir m_write;
    std::filesystem::path m_cwd;
};

}
