#include "resources/filestream.h"

#include "app/stdext/exception.h"
#include "app/stdext/format.h"
#include "resources/binarytree.h"
#include "resources/physfserror.h"
#include "resources/physfsread.h"

#include <physfs.h>

#include <cstring>
#include <type_traits>

namespace {

constexpr uint32_t MaxStringLength = 8192;

template<typename T>
T loadLittleEndian(const uint8_t* bytes)
{
    using U = std::make_unsigned_t<T>;
    U value = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        value |= static_cast<U>(static_cast<U>(bytes[i]) << (8 * i));
    return static_cast<T>(value);
}

template<typename T>
void storeLittleEndian(uint8_t* bytes, T value)
{
    using U = std::make_unsigned_t<T>;
    const U v = static_cast<U>(value);
    for (size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = static_cast<uint8_t>(v >> (8 * i));
}

}

FileStream::FileStream(std::string name, PHYSFS_File* handle, bool writeable)
    : m_name(std::move(name)), m_handle(handle), m_writeable(writeable)
{
}

FileStream::~FileStream()
{
    if (!PHYSFS_isInit())
        return;
    try {
        close();
    } catch (...) {
        // A destructor cannot report; PhysFS still owns the handle and
        // releases it when it shuts down.
    }
}

void FileStream::throwError(std::string_view message, bool withFileError, int fallbackCode) const
{
    std::string text = stdext::format("in file '{}': {}", m_name, message);
    if (withFileError)
        text += ": " + physfsErrorText(static_cast<PHYSFS_ErrorCode>(fallbackCode));
    throw stdext::exception(text);
}

void FileStream::cache()
{
    if (m_writeable || !m_handle) {
        m_caching = true;
        return;
    }

    const PHYSFS_sint64 position = PHYSFS_tell(m_handle);
    const PHYSFS_sint64 length = PHYSFS_fileLength(m_handle);
    if (length < 0 || !PHYSFS_seek(m_handle, 0))
        throwError("unable to read file data", true);

    // The stream stays in file mode unless every byte arrived, so a short
    // read never leaves a half-filled cache behind.
    std::vector<uint8_t> data(static_cast<size_t>(length));
    if (physfsReadFully(m_handle, data.data(), static_cast<uint64_t>(length)) != static_cast<uint64_t>(length)) {
        const PHYSFS_ErrorCode cause = PHYSFS_getLastErrorCode();
        PHYSFS_seek(m_handle, static_cast<PHYSFS_uint64>(position < 0 ? 0 : position));
        PHYSFS_setErrorCode(cause);
        throwError("unable to read file data", true, PHYSFS_ERR_PAST_EOF);
    }

    m_cache = std::move(data);
    m_position = static_cast<uint32_t>(position < 0 ? 0 : position);
    m_caching = true;
    PHYSFS_close(m_handle);
    m_handle = nullptr;
}

void FileStream::flush()
{
    if (!m_writeable)
        throwError("filestream is not writeable", false);
    if (!m_handle)
        return;
    if (m_caching) {
        if (!PHYSFS_seek(m_handle, 0))
            throwError("flush seek failed", true);
        if (!m_cache.empty() &&
            PHYSFS_writeBytes(m_handle, m_cache.data(), m_cache.size()) != static_cast<PHYSFS_sint64>(m_cache.size()))
            throwError("flush write failed", true);
    }
    if (!PHYSFS_flush(m_handle))
        throwError("flush failed", true);
}

void FileStream::close()
{
    if (m_handle) {
        if (PHYSFS_isInit() && !PHYSFS_close(m_handle))
            throwError("close failed", true);
        m_handle = nullptr;
    }
    m_cache.clear();
    m_cache.shrink_to_fit();
    m_position = 0;
}

int FileStream::read(void* buffer, uint32_t size, uint32_t nmemb)
{
    if (!m_caching) {
        if (!m_handle)
            throwError("read failed", true, PHYSFS_ERR_INVALID_ARGUMENT);
        const PHYSFS_sint64 got = PHYSFS_readBytes(m_handle, buffer, static_cast<PHYSFS_uint64>(size) * nmemb);
        if (got == -1)
            throwError("read failed", true);
        return static_cast<int>(got);
    }

    if (size == 0)
        return static_cast<int>(nmemb);
    const uint64_t left = m_cache.size() > m_position ? m_cache.size() - m_position : 0;
    const uint64_t items = std::min<uint64_t>(nmemb, left / size);
    const uint64_t bytes = items * size;
    if (bytes > 0) {
        std::memcpy(buffer, m_cache.data() + m_position, bytes);
        m_position += static_cast<uint32_t>(bytes);
    }
    return static_cast<int>(items);
}

void FileStream::write(const void* buffer, uint32_t count)
{
    if (!m_caching) {
        if (!m_handle)
            throwError("write failed", true, PHYSFS_ERR_INVALID_ARGUMENT);
        if (PHYSFS_writeBytes(m_handle, buffer, count) != static_cast<PHYSFS_sint64>(count))
            throwError("write failed", true);
        return;
    }
    if (count == 0)
        return;
    const size_t end = static_cast<size_t>(m_position) + count;
    if (m_cache.size() < end)
        m_cache.resize(end);
    std::memcpy(m_cache.data() + m_position, buffer, count);
    m_position += count;
}

void FileStream::seek(uint32_t pos)
{
    if (!m_caching) {
        if (!m_handle || !PHYSFS_seek(m_handle, pos))
            throwError("seek failed", true, m_handle ? PHYSFS_ERR_OK : PHYSFS_ERR_INVALID_ARGUMENT);
        return;
    }
    if (pos > m_cache.size())
        throwError("seek failed", false);
    m_position = pos;
}

void FileStream::skip(uint32_t len)
{
    if (!m_caching) {
        seek(tell() + len);
        return;
    }
    // Counted in 64 bits: a length that would wrap the position is past the end.
    if (static_cast<uint64_t>(m_position) + len > m_cache.size())
        throwError("seek failed", false);
    m_position += len;
}

uint32_t FileStream::size()
{
    if (m_caching)
        return static_cast<uint32_t>(m_cache.size());
    return m_handle ? static_cast<uint32_t>(PHYSFS_fileLength(m_handle)) : 0;
}

uint32_t FileStream::tell()
{
    if (m_caching)
        return m_position;
    return m_handle ? static_cast<uint32_t>(PHYSFS_tell(m_handle)) : 0;
}

bool FileStream::eof()
{
    if (m_caching)
        return m_position >= m_cache.size();
    return !m_handle || PHYSFS_eof(m_handle);
}

template<typename T>
T FileStream::readCached()
{
    if (static_cast<uint64_t>(m_position) + sizeof(T) > m_cache.size())
        throwError("read failed", false);
    const T value = loadLittleEndian<T>(m_cache.data() + m_position);
    m_position += sizeof(T);
    return value;
}

template<typename T>
void FileStream::writeCached(T value)
{
    const size_t end = static_cast<size_t>(m_position) + sizeof(T);
    if (m_cache.size() < end)
        m_cache.resize(end);
    storeLittleEndian<T>(m_cache.data() + m_position, value);
    m_position += sizeof(T);
}

uint8_t FileStream::getU8()
{
    if (m_caching)
        return readCached<uint8_t>();
    uint8_t v = 0;
    if (!m_handle || PHYSFS_readBytes(m_handle, &v, 1) != 1)
        throwError("read failed", true, m_handle ? PHYSFS_ERR_PAST_EOF : PHYSFS_ERR_INVALID_ARGUMENT);
    return v;
}

int8_t FileStream::get8()
{
    return static_cast<int8_t>(getU8());
}

// PhysFS's readers leave the error unset when the file simply ended.
#define QEN_FILE_GET(type, physfsType, reader)                                                          \
    if (m_caching)                                                                                     \
        return readCached<type>();                                                                     \
    physfsType v = 0;                                                                                  \
    if (!m_handle || !reader(m_handle, &v))                                                            \
        throwError("read failed", true, m_handle ? PHYSFS_ERR_PAST_EOF : PHYSFS_ERR_INVALID_ARGUMENT); \
    return static_cast<type>(v)

uint16_t FileStream::getU16() { QEN_FILE_GET(uint16_t, PHYSFS_uint16, PHYSFS_readULE16); }
uint32_t FileStream::getU32() { QEN_FILE_GET(uint32_t, PHYSFS_uint32, PHYSFS_readULE32); }
uint64_t FileStream::getU64() { QEN_FILE_GET(uint64_t, PHYSFS_uint64, PHYSFS_readULE64); }
int16_t FileStream::get16() { QEN_FILE_GET(int16_t, PHYSFS_sint16, PHYSFS_readSLE16); }
int32_t FileStream::get32() { QEN_FILE_GET(int32_t, PHYSFS_sint32, PHYSFS_readSLE32); }
int64_t FileStream::get64() { QEN_FILE_GET(int64_t, PHYSFS_sint64, PHYSFS_readSLE64); }

#undef QEN_FILE_GET

std::string FileStream::getString()
{
    const uint16_t length = getU16();
    if (length == 0)
        return {};
    if (length >= MaxStringLength)
        throwError("[FileStream::getString] - Read failed because string is too big", false);

    char buffer[MaxStringLength];
    if (!m_caching) {
        // Anything short of the whole length is a failure: the string is
        // never built from bytes that did not arrive.
        if (!m_handle || PHYSFS_readBytes(m_handle, buffer, length) != length)
            throwError("read failed", true, m_handle ? PHYSFS_ERR_PAST_EOF : PHYSFS_ERR_INVALID_ARGUMENT);
    } else {
        if (static_cast<uint64_t>(m_position) + length > m_cache.size())
            throwError("[FileStream::getString] - Read failed", false);
        std::memcpy(buffer, m_cache.data() + m_position, length);
        m_position += length;
    }
    return std::string(buffer, length);
}

std::shared_ptr<BinaryTree> FileStream::getBinaryTree()
{
    const uint8_t byte = getU8();
    if (byte != 0xFE)
        throw stdext::exception(stdext::format("failed to read node start (getBinaryTree): {}", static_cast<unsigned>(byte)));
    return std::make_shared<BinaryTree>(shared_from_this());
}

void FileStream::startNode(uint8_t type)
{
    addU8(0xFE);
    addU8(type);
}

void FileStream::endNode()
{
    addU8(0xFF);
}

void FileStream::addU8(uint8_t v)
{
    if (m_caching) {
        // Appends at the end of the cache whatever the position.
        m_cache.push_back(v);
        ++m_position;
        return;
    }
    if (!m_handle || PHYSFS_writeBytes(m_handle, &v, 1) != 1)
        throwError("write failed", true, m_handle ? PHYSFS_ERR_OK : PHYSFS_ERR_INVALID_ARGUMENT);
}

void FileStream::add8(int8_t v)
{
    addU8(static_cast<uint8_t>(v));
}

#define QEN_FILE_ADD(type, writer)                                                                      \
    if (m_caching) {                                                                                    \
        writeCached<type>(v);                                                                           \
        return;                                                                                         \
    }                                                                                                   \
    if (!m_handle || !writer(m_handle, v))                                                              \
        throwError("write failed", true, m_handle ? PHYSFS_ERR_OK : PHYSFS_ERR_INVALID_ARGUMENT)

void FileStream::addU16(uint16_t v) { QEN_FILE_ADD(uint16_t, PHYSFS_writeULE16); }
void FileStream::addU32(uint32_t v) { QEN_FILE_ADD(uint32_t, PHYSFS_writeULE32); }
void FileStream::addU64(uint64_t v) { QEN_FILE_ADD(uint64_t, PHYSFS_writeULE64); }
void FileStream::add16(int16_t v) { QEN_FILE_ADD(int16_t, PHYSFS_writeSLE16); }
void FileStream::add32(int32_t v) { QEN_FILE_ADD(int32_t, PHYSFS_writeSLE32); }
void FileStream::add64(int64_t v) { QEN_FILE_ADD(int64_t, PHYSFS_writeSLE64); }

#undef QEN_FILE_ADD

void FileStream::addString(std::string_view v)
{
    // The length field holds 16 bits; a longer text would corrupt the file.
    if (v.size() > 0xFFFF)
        throwError("too long string", false);
    addU16(static_cast<uint16_t>(v.size()));
    write(v.data(), static_cast<uint32_t>(v.size()));
}
