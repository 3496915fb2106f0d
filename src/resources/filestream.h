#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct PHYSFS_File;
class BinaryTree;

// One binary file of the virtual file system. Numbers are little-endian,
// strings a 16-bit length and their bytes. After cache() every read or write
// works on an in-memory copy.
class FileStream : public std::enable_shared_from_this<FileStream>
{
public:
    FileStream(std::string name, PHYSFS_File* handle, bool writeable);
    ~FileStream();
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    void cache();
    void flush();
    void close();

    int read(void* buffer, uint32_t size, uint32_t nmemb = 1);
    void write(const void* buffer, uint32_t count);
    void seek(uint32_t pos);
    void skip(uint32_t len);
    uint32_t size();
    uint32_t tell();
    bool eof();
    const std::string& name() const { return m_name; }
    bool isCaching() const { return m_caching; }
    // The in-memory copy after cache(); empty before.
    std::string_view cachedBytes() const { return { reinterpret_cast<const char*>(m_cache.data()), m_cache.size() }; }

    uint8_t getU8();
    uint16_t getU16();
    uint32_t getU32();
    uint64_t getU64();
    int8_t get8();
    int16_t get16();
    int32_t get32();
    int64_t get64();
    std::string getString();
    std::shared_ptr<BinaryTree> getBinaryTree();

    void startNode(uint8_t type);
    void endNode();
    void addU8(uint8_t v);
    void addU16(uint16_t v);
    void addU32(uint32_t v);
    void addU64(uint64_t v);
    void add8(int8_t v);
    void add16(int16_t v);
    void add32(int32_t v);
    void add64(int64_t v);
    void addString(std::string_view v);

private:
    template<typename T> T readCached();
    template<typename T> void writeCached(T value);
    [[noreturn]] void throwError(std::string_view message, bool withFileError, int fallbackCode = 0) const;

    std::vector<uint8_t> m_cache;
    std::string m_name;
    PHYSFS_File* m_handle;
    uint32_t m_position{ 0 };
    bool m_writeable;
    bool m_caching{ false };
};

using FileStreamPtr = std::shared_ptr<FileStream>;
