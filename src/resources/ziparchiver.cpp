#include "resources/ziparchiver.h"

#include "app/core/logger.h"

#include <physfs.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

namespace {

thread_local ZipArchiver::RootScope* t_scope = nullptr;

constexpr size_t EndRecordSize = 22;
constexpr size_t TailSize = EndRecordSize + 0xFFFF;
constexpr size_t DirectoryHeaderSize = 46;
constexpr size_t LocalHeaderSize = 30;
constexpr uint16_t MethodStored = 0;
constexpr uint16_t MethodDeflate = 8;
// Every folder of a name is a key of its own, so the cost of a name grows
// with the square of its depth; no real package nests this deep.
constexpr size_t MaxNameParts = 256;

uint16_t le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t le32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

bool readAt(PHYSFS_Io* io, uint64_t offset, void* buffer, size_t size)
{
    if (!io->seek(io, offset))
        return false;
    auto* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < size) {
        const PHYSFS_sint64 got = io->read(io, out + done, size - done);
        if (got <= 0)
            return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

PHYSFS_sint64 dosTimeToUnix(uint16_t time, uint16_t date)
{
    std::tm tm{};
    tm.tm_year = ((date >> 9) & 0x7F) + 80;
    tm.tm_mon = ((date >> 5) & 0x0F) - 1;
    tm.tm_mday = date & 0x1F;
    tm.tm_hour = (time >> 11) & 0x1F;
    tm.tm_min = (time >> 5) & 0x3F;
    tm.tm_sec = (time & 0x1F) * 2;
    tm.tm_isdst = -1;
    return static_cast<PHYSFS_sint64>(std::mktime(&tm));
}

enum class NameSplit { Reachable, Unreachable, TooDeep };

// Splits a stored name into its folders; names that no virtual path can
// reach (empty parts, ".", "..", absolute names) and names of more than
// MaxNameParts parts are refused.
NameSplit splitName(const std::string& name, std::vector<std::string>& parts)
{
    parts.clear();
    size_t start = 0;
    const size_t end = !name.empty() && name.back() == '/' ? name.size() - 1 : name.size();
    if (end == 0)
        return NameSplit::Unreachable;
    while (start <= end) {
        if (parts.size() == MaxNameParts)
            return NameSplit::TooDeep;
        size_t slash = name.find('/', start);
        if (slash == std::string::npos || slash > end)
            slash = end;
        std::string part = name.substr(start, slash - start);
        if (part.empty() || part == "." || part == "..")
            return NameSplit::Unreachable;
        parts.push_back(std::move(part));
        start = slash + 1;
    }
    return NameSplit::Reachable;
}

std::string trimSlashes(std::string path)
{
    const size_t first = path.find_first_not_of('/');
    if (first == std::string::npos)
        return {};
    const size_t last = path.find_last_not_of('/');
    return path.substr(first, last - first + 1);
}

struct Entry
{
    bool directory{ true };
    bool readable{ true };
    uint16_t method{ MethodStored };
    uint32_t crc{ 0 };
    uint64_t compressedSize{ 0 };
    uint64_t size{ 0 };
    uint64_t localOffset{ 0 };
    PHYSFS_sint64 modtime{ -1 };
    std::set<std::string> children;
};

struct Archive
{
    PHYSFS_Io* io{ nullptr };
    uint64_t length{ 0 };
    std::unordered_map<std::string, Entry> entries;
};

void addEntry(Archive& archive, const std::vector<std::string>& parts, Entry entry)
{
    std::string path;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        const std::string parent = path;
        path += path.empty() ? parts[i] : "/" + parts[i];
        auto [it, inserted] = archive.entries.try_emplace(path);
        if (!it->second.directory)
            return; // a file already holds this name
        archive.entries[parent].children.insert(parts[i]);
    }
    const std::string parent = path;
    path += path.empty() ? parts.back() : "/" + parts.back();
    const bool directory = entry.directory;
    auto [it, inserted] = archive.entries.try_emplace(path, std::move(entry));
    if (!inserted && !(it->second.directory && directory))
        return; // the first entry of a name wins
    archive.entries[parent].children.insert(parts.back());
}

// Reads the central directory; sets claimed once the data is a ZIP archive.
std::unique_ptr<Archive> parseArchive(PHYSFS_Io* io, const char* fileName, const std::string& root, int* claimed)
{
    const PHYSFS_sint64 length = io->length(io);
    if (length < static_cast<PHYSFS_sint64>(EndRecordSize)) {
        PHYSFS_setErrorCode(PHYSFS_ERR_UNSUPPORTED);
        return nullptr;
    }
    const auto fileLength = static_cast<uint64_t>(length);
    const uint64_t tailLength = std::min<uint64_t>(fileLength, TailSize);
    const uint64_t tailStart = fileLength - tailLength;
    std::vector<uint8_t> tail(static_cast<size_t>(tailLength));
    if (!readAt(io, tailStart, tail.data(), tail.size())) {
        PHYSFS_setErrorCode(PHYSFS_ERR_IO);
        return nullptr;
    }

    // The last record that reaches the file end; failing that, the last one.
    std::optional<size_t> found;
    for (size_t i = tail.size() - EndRecordSize + 1; i-- > 0;) {
        if (le32(&tail[i]) != 0x06054B50)
            continue;
        if (tailStart + i + EndRecordSize + le16(&tail[i + 20]) == fileLength) {
            found = i;
            break;
        }
        if (!found)
            found = i;
    }
    if (!found) {
        PHYSFS_setErrorCode(PHYSFS_ERR_UNSUPPORTED);
        return nullptr;
    }
    *claimed = 1;

    const uint8_t* record = &tail[*found];
    const uint64_t e = tailStart + *found;
    const uint16_t entriesHere = le16(record + 8);
    const uint16_t entries = le16(record + 10);
    const uint32_t directorySize = le32(record + 12);
    const uint32_t directoryOffset = le32(record + 16);
    if (le16(record + 4) != 0 || le16(record + 6) != 0 || entriesHere != entries || entries == 0xFFFF ||
        directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF) {
        PHYSFS_setErrorCode(PHYSFS_ERR_UNSUPPORTED); // spanned or ZIP64
        return nullptr;
    }
    if (directorySize > e || directoryOffset > e - directorySize) {
        PHYSFS_setErrorCode(PHYSFS_ERR_CORRUPT);
        return nullptr;
    }
    // Data in front of the archive (an executable) shifts every offset.
    const uint64_t directoryStart = e - directorySize;
    const uint64_t shift = directoryStart - directoryOffset;

    std::vector<uint8_t> directory(directorySize);
    if (directorySize > 0 && !readAt(io, directoryStart, directory.data(), directory.size())) {
        PHYSFS_setErrorCode(PHYSFS_ERR_IO);
        return nullptr;
    }

    auto archive = std::make_unique<Archive>();
    archive->length = fileLength;
    archive->entries.try_emplace(std::string());
    const std::string prefix = root.empty() ? std::string() : root + "/";

    size_t pos = 0;
    std::vector<std::string> parts;
    size_t tooDeep = 0;
    for (uint32_t n = 0; n < entries; ++n) {
        if (directory.size() - pos < DirectoryHeaderSize || le32(&directory[pos]) != 0x02014B50) {
            PHYSFS_setErrorCode(PHYSFS_ERR_CORRUPT);
            return nullptr;
        }
        const uint8_t* h = &directory[pos];
        const size_t nameLength = le16(h + 28);
        const size_t variable = nameLength + le16(h + 30) + le16(h + 32);
        if (directory.size() - pos - DirectoryHeaderSize < variable) {
            PHYSFS_setErrorCode(PHYSFS_ERR_CORRUPT);
            return nullptr;
        }
        std::string name(reinterpret_cast<const char*>(h + DirectoryHeaderSize), nameLength);
        pos += DirectoryHeaderSize + variable;

        Entry entry;
        entry.directory = !name.empty() && name.back() == '/';
        entry.method = le16(h + 10);
        entry.crc = le32(h + 16);
        entry.compressedSize = le32(h + 20);
        entry.size = le32(h + 24);
        entry.localOffset = le32(h + 42);
        entry.modtime = dosTimeToUnix(le16(h + 12), le16(h + 14));
        if (entry.compressedSize == 0xFFFFFFFF || entry.size == 0xFFFFFFFF || entry.localOffset == 0xFFFFFFFF) {
            PHYSFS_setErrorCode(PHYSFS_ERR_UNSUPPORTED); // ZIP64 entry
            return nullptr;
        }
        entry.localOffset += shift;
        const bool encrypted = (le16(h + 8) & 0x0001) != 0;
        entry.readable = !encrypted && (entry.method == MethodStored || entry.method == MethodDeflate);

        if (!prefix.empty()) {
            if (name.compare(0, prefix.size(), prefix) != 0)
                continue;
            name.erase(0, prefix.size());
        }
        const NameSplit split = splitName(name, parts);
        if (split == NameSplit::TooDeep)
            ++tooDeep;
        if (split != NameSplit::Reachable)
            continue;
        if (entry.directory)
            entry = Entry{ true, true, MethodStored, 0, 0, 0, 0, entry.modtime, {} };
        addEntry(*archive, parts, std::move(entry));
    }
    if (tooDeep > 0)
        g_logger.warning("Skipped {} entries of archive '{}' named more than {} levels deep", tooDeep,
                         fileName ? fileName : "", MaxNameParts);
    archive->io = io;
    return archive;
}

// One open entry, with its own reader of the archive.
struct EntryReader
{
    PHYSFS_Io* source{ nullptr };
    uint16_t method{ MethodStored };
    uint32_t crc{ 0 };
    uint64_t compressedSize{ 0 };
    uint64_t size{ 0 };
    uint64_t dataStart{ 0 };

    uint64_t position{ 0 };
    uint64_t compressedRead{ 0 };
    uint32_t runningCrc{ 0 };
    uint64_t checked{ 0 };
    z_stream zs{};
    bool inflating{ false };
    std::array<uint8_t, 16384> input{};

    ~EntryReader()
    {
        if (inflating)
            inflateEnd(&zs);
        if (source)
            source->destroy(source);
    }

    bool restart()
    {
        position = 0;
        compressedRead = 0;
        runningCrc = 0;
        checked = 0;
        if (method != MethodDeflate)
            return true;
        if (inflating) {
            zs.avail_in = 0;
            return inflateReset(&zs) == Z_OK;
        }
        zs = z_stream{};
        inflating = inflateInit2(&zs, -MAX_WBITS) == Z_OK;
        return inflating;
    }

    PHYSFS_sint64 inflateInto(uint8_t* out, uint64_t want)
    {
        zs.next_out = out;
        zs.avail_out = static_cast<uInt>(want);
        while (zs.avail_out > 0) {
            if (zs.avail_in == 0 && compressedRead < compressedSize) {
                const size_t chunk = static_cast<size_t>(std::min<uint64_t>(input.size(), compressedSize - compressedRead));
                if (!readAt(source, dataStart + compressedRead, input.data(), chunk)) {
                    PHYSFS_setErrorCode(PHYSFS_ERR_IO);
                    return -1;
                }
                compressedRead += chunk;
                zs.next_in = input.data();
                zs.avail_in = static_cast<uInt>(chunk);
            }
            const int rc = inflate(&zs, Z_NO_FLUSH);
            if (rc == Z_STREAM_END)
                break;
            if (rc != Z_OK) {
                PHYSFS_setErrorCode(PHYSFS_ERR_CORRUPT);
                return -1;
            }
        }
        const uint64_t produced = want - zs.avail_out;
        if (produced < want) {
            // The stream ended before the size that the directory gives.
            PHYSFS_setErrorCode(PHYSFS_ERR_CORRUPT);
            return -1;
        }
        return static_cast<PHYSFS_sint64>(produced);
    }

    PHYSFS_sint64 read(void* buffer, uint64_t len)
    {
        if (position >= size)
            return 0;
        // zlib counts in 32 bits; a larger request is answered in part.
        const uint64_t want = std::min({ len, size - position, uint64_t{ 1 } << 30 });
        auto* out = static_cast<uint8_t*>(buffer);
        PHYSFS_sint64 got;
        if (method == MethodStored) {
            if (!readAt(source, dataStart + position, out, static_cast<size_t>(want))) {
                PHYSFS_setErrorCode(PHYSFS_ERR_IO);
                return -1;
            }
            got = static_cast<PHYSFS_sint64>(want);
        } else {
            got = inflateInto(out, want);
            if (got < 0)
                return -1;
        }
        // Bytes read in order from the start are checked against the stored CRC.
        if (checked == position) {
            runningCrc = static_cast<uint32_t>(crc32(runningCrc, out, static_cast<uInt>(got)));
            checked += static_cast<uint64_t>(got);
            if (checked == size && runningCrc != crc) {
                PHYSFS_setErrorCode(PHYSFS_ERR_CORRUPT);
                return -1;
            }
        }
        position += static_cast<uint64_t>(got);
        return got;
    }

    bool seek(uint64_t offset)
    {
        if (offset > size) {
            PHYSFS_setErrorCode(PHYSFS_ERR_PAST_EOF);
            return false;
        }
        if (method == MethodStored) {
            position = offset;
            return true;
        }
        if (offset < position && !restart()) {
            PHYSFS_setErrorCode(PHYSFS_ERR_OUT_OF_MEMORY);
            return false;
        }
        std::array<uint8_t, 4096> scratch;
        while (position < offset) {
            if (read(scratch.data(), std::min<uint64_t>(scratch.size(), offset - position)) <= 0)
                return false;
        }
        return true;
    }
};

PHYSFS_Io* makeEntryIo(std::unique_ptr<EntryReader> reader);

EntryReader* readerOf(PHYSFS_Io* io)
{
    return static_cast<EntryReader*>(io->opaque);
}

PHYSFS_sint64 entryRead(PHYSFS_Io* io, void* buffer, PHYSFS_uint64 len)
{
    return readerOf(io)->read(buffer, len);
}

PHYSFS_sint64 entryWrite(PHYSFS_Io*, const void*, PHYSFS_uint64)
{
    PHYSFS_setErrorCode(PHYSFS_ERR_READ_ONLY);
    return -1;
}

int entrySeek(PHYSFS_Io* io, PHYSFS_uint64 offset)
{
    return readerOf(io)->seek(offset) ? 1 : 0;
}

PHYSFS_sint64 entryTell(PHYSFS_Io* io)
{
    return static_cast<PHYSFS_sint64>(readerOf(io)->position);
}

PHYSFS_sint64 entryLength(PHYSFS_Io* io)
{
    return static_cast<PHYSFS_sint64>(readerOf(io)->size);
}

std::unique_ptr<EntryReader> newReader(PHYSFS_Io* archiveIo, const EntryReader& shape)
{
    auto reader = std::make_unique<EntryReader>();
    reader->source = archiveIo->duplicate(archiveIo);
    if (!reader->source)
        return nullptr;
    reader->method = shape.method;
    reader->crc = shape.crc;
    reader->compressedSize = shape.compressedSize;
    reader->size = shape.size;
    reader->dataStart = shape.dataStart;
    if (!reader->restart()) {
        PHYSFS_setErrorCode(PHYSFS_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    return reader;
}

PHYSFS_Io* entryDuplicate(PHYSFS_Io* io)
{
    const EntryReader* self = readerOf(io);
    std::unique_ptr<EntryReader> copy = newReader(self->source, *self);
    if (!copy || !copy->seek(self->position))
        return nullptr;
    return makeEntryIo(std::move(copy));
}

int entryFlush(PHYSFS_Io*)
{
    return 1;
}

void entryDestroy(PHYSFS_Io* io)
{
    delete readerOf(io);
    delete io;
}

PHYSFS_Io* makeEntryIo(std::unique_ptr<EntryReader> reader)
{
    auto* io = new PHYSFS_Io{};
    io->version = 0;
    io->opaque = reader.release();
    io->read = entryRead;
    io->write = entryWrite;
    io->seek = entrySeek;
    io->tell = entryTell;
    io->length = entryLength;
    io->duplicate = entryDuplicate;
    io->flush = entryFlush;
    io->destroy = entryDestroy;
    return io;
}

const Entry* findEntry(void* opaque, const char* name)
{
    auto* archive = static_cast<Archive*>(opaque);
    auto it = archive->entries.find(trimSlashes(name ? name : ""));
    return it == archive->entries.end() ? nullptr : &it->second;
}

void* openArchive(PHYSFS_Io* io, const char* name, int forWrite, int* claimed)
{
    *claimed = 0;
    const std::string root = t_scope ? trimSlashes(t_scope->root()) : std::string();
    std::unique_ptr<Archive> archive = parseArchive(io, name, root, claimed);
    if (!archive)
        return nullptr;
    if (forWrite) {
        PHYSFS_setErrorCode(PHYSFS_ERR_READ_ONLY);
        return nullptr;
    }
    if (t_scope)
        t_scope->markUsed();
    return archive.release();
}

PHYSFS_EnumerateCallbackResult enumerate(void* opaque, const char* dirname, PHYSFS_EnumerateCallback cb,
                                         const char* origdir, void* callbackdata)
{
    const Entry* dir = findEntry(opaque, dirname);
    if (!dir || !dir->directory) {
        PHYSFS_setErrorCode(PHYSFS_ERR_NOT_FOUND);
        return PHYSFS_ENUM_ERROR;
    }
    for (const std::string& child : dir->children) {
        const PHYSFS_EnumerateCallbackResult rc = cb(callbackdata, origdir, child.c_str());
        if (rc == PHYSFS_ENUM_ERROR) {
            PHYSFS_setErrorCode(PHYSFS_ERR_APP_CALLBACK);
            return PHYSFS_ENUM_ERROR;
        }
        if (rc == PHYSFS_ENUM_STOP)
            return PHYSFS_ENUM_STOP;
    }
    return PHYSFS_ENUM_OK;
}

PHYSFS_Io* openRead(void* opaque, const char* name)
{
    const Entry* entry = findEntry(opaque, name);
    if (!entry) {
        PHYSFS_setErrorCode(PHYSFS_ERR_NOT_FOUND);
        return nullptr;
    }
    if (entry->directory) {
        PHYSFS_setErrorCode(PHYSFS_ERR_NOT_A_FILE);
        return nullptr;
    }
    if (!entry->readable) {
        PHYSFS_setErrorCode(PHYSFS_ERR_UNSUPPORTED);
        return nullptr;
    }

    auto* archive = static_cast<Archive*>(opaque);
    uint8_t local[LocalHeaderSize];
    if (!readAt(archive->io, entry->localOffset, local, sizeof(local)) || le32(local) != 0x04034B50) {
        PHYSFS_setErrorCode(PHYSFS_ERR_CORRUPT);
        return nullptr;
    }
    EntryReader shape;
    shape.method = entry->method;
    shape.crc = entry->crc;
    shape.compressedSize = entry->compressedSize;
    shape.size = entry->size;
    shape.dataStart = entry->localOffset + LocalHeaderSize + le16(local + 26) + le16(local + 28);
    if (shape.dataStart > archive->length || archive->length - shape.dataStart < shape.compressedSize ||
        (shape.method == MethodStored && shape.compressedSize != shape.size)) {
        PHYSFS_setErrorCode(PHYSFS_ERR_CORRUPT);
        return nullptr;
    }
    std::unique_ptr<EntryReader> reader = newReader(archive->io, shape);
    return reader ? makeEntryIo(std::move(reader)) : nullptr;
}

PHYSFS_Io* openWrite(void*, const char*)
{
    PHYSFS_setErrorCode(PHYSFS_ERR_READ_ONLY);
    return nullptr;
}

int refuseChange(void*, const char*)
{
    PHYSFS_setErrorCode(PHYSFS_ERR_READ_ONLY);
    return 0;
}

int stat(void* opaque, const char* name, PHYSFS_Stat* st)
{
    const Entry* entry = findEntry(opaque, name);
    if (!entry) {
        PHYSFS_setErrorCode(PHYSFS_ERR_NOT_FOUND);
        return 0;
    }
    st->filesize = entry->directory ? 0 : static_cast<PHYSFS_sint64>(entry->size);
    st->modtime = entry->modtime;
    st->createtime = entry->modtime;
    st->accesstime = entry->modtime;
    st->filetype = entry->directory ? PHYSFS_FILETYPE_DIRECTORY : PHYSFS_FILETYPE_REGULAR;
    st->readonly = 1;
    return 1;
}

void closeArchive(void* opaque)
{
    auto* archive = static_cast<Archive*>(opaque);
    if (archive->io)
        archive->io->destroy(archive->io);
    delete archive;
}

}

ZipArchiver::RootScope::RootScope(std::string root) : m_root(std::move(root)), m_previous(t_scope)
{
    t_scope = this;
}

ZipArchiver::RootScope::~RootScope()
{
    t_scope = m_previous;
}

bool ZipArchiver::install()
{
    static const PHYSFS_Archiver archiver = {
        0,
        { "ZIP", "ZIP archives (stored and deflated entries, read-only)", "Quennith", "", 0 },
        openArchive,
        enumerate,
        openRead,
        openWrite,
        openWrite,
        refuseChange,
        refuseChange,
        stat,
        closeArchive,
    };
    // PhysFS's own ZIP reader cannot show a folder of an archive as its root.
    PHYSFS_deregisterArchiver("ZIP");
    return PHYSFS_registerArchiver(&archiver) != 0;
}
