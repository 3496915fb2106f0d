#include "resources/exearchive.h"

#include "app/core/logger.h"
#include "resources/appendedarchiveio.h"
#include "resources/physfserror.h"
#include "resources/ziparchiver.h"

#include <physfs.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <system_error>
#include <vector>

namespace exearchive {

namespace {

constexpr size_t EndRecordSize = 22;

uint16_t le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t le32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

bool isSignature(const uint8_t* p, uint8_t third, uint8_t fourth)
{
    return p[0] == 0x50 && p[1] == 0x4B && p[2] == third && p[3] == fourth;
}

// The file ends inside a central directory: its last entry header is a
// plausible one (stored or deflated, a known version) and no end record
// follows. Looking only at the tail keeps this cheap.
bool endsInCentralDirectory(const std::vector<uint8_t>& tail)
{
    constexpr size_t HeaderStart = 12;
    for (size_t i = tail.size() >= HeaderStart ? tail.size() - HeaderStart : 0; i-- > 0;) {
        if (!isSignature(&tail[i], 0x01, 0x02))
            continue;
        const uint16_t versionNeeded = le16(&tail[i + 6]);
        const uint16_t method = le16(&tail[i + 10]);
        return versionNeeded <= 63 && (method == 0 || method == 8);
    }
    return false;
}

uint64_t le64(const uint8_t* p)
{
    return static_cast<uint64_t>(le32(p)) | (static_cast<uint64_t>(le32(p + 4)) << 32);
}

// Where the program's own bytes end, by its ELF headers: the furthest end of
// its header tables, segments and sections. Nothing for a file that is no
// 64-bit little-endian ELF or whose headers point past the file.
std::optional<uint64_t> programEnd(uint64_t fileSize, const ReadAt& readAt)
{
    uint8_t header[64];
    if (fileSize < sizeof(header) || !readAt(0, header, sizeof(header)))
        return std::nullopt;
    if (header[0] != 0x7F || header[1] != 'E' || header[2] != 'L' || header[3] != 'F' || header[4] != 2 || header[5] != 1)
        return std::nullopt;
    const uint64_t phoff = le64(header + 0x20), shoff = le64(header + 0x28);
    const uint16_t phentsize = le16(header + 0x36), phnum = le16(header + 0x38);
    const uint16_t shentsize = le16(header + 0x3A), shnum = le16(header + 0x3C);
    if ((phnum && phentsize != 56) || (shnum && shentsize != 64) || phoff > fileSize || shoff > fileSize)
        return std::nullopt;
    uint64_t end = std::max<uint64_t>({ sizeof(header), phoff + uint64_t{ phnum } * phentsize, shoff + uint64_t{ shnum } * shentsize });
    if (end > fileSize)
        return std::nullopt;
    const auto reach = [&](uint64_t offset, uint64_t size) {
        if (offset <= fileSize && size <= fileSize - offset)
            end = std::max(end, offset + size);
        else
            end = fileSize + 1;
    };
    uint8_t entry[64];
    for (uint16_t i = 0; i < phnum && end <= fileSize; ++i) {
        if (!readAt(phoff + uint64_t{ i } * phentsize, entry, phentsize))
            return std::nullopt;
        reach(le64(entry + 8), le64(entry + 0x20));
    }
    constexpr uint32_t NoBits = 8;
    for (uint16_t i = 0; i < shnum && end <= fileSize; ++i) {
        if (!readAt(shoff + uint64_t{ i } * shentsize, entry, shentsize))
            return std::nullopt;
        if (le32(entry + 4) != NoBits)
            reach(le64(entry + 0x18), le64(entry + 0x20));
    }
    if (end > fileSize)
        return std::nullopt;
    return end;
}

// Behind the program starts a ZIP entry, yet no end record was found: an
// archive was appended and lost its end.
bool archiveWithoutEnd(uint64_t fileSize, const ReadAt& readAt)
{
    const std::optional<uint64_t> end = programEnd(fileSize, readAt);
    uint8_t signature[4];
    return end && fileSize - *end >= sizeof(signature) && readAt(*end, signature, sizeof(signature)) &&
           isSignature(signature, 0x03, 0x04);
}

// The record at e reaches the file end exactly; it alone decides.
Located judge(const uint8_t* record, uint64_t e, uint64_t fileSize, const ReadAt& readAt)
{
    Located result;
    result.rejected = true;
    const uint16_t disk = le16(record + 4);
    const uint16_t directoryDisk = le16(record + 6);
    const uint16_t entriesHere = le16(record + 8);
    const uint16_t entries = le16(record + 10);
    const uint32_t directorySize = le32(record + 12);
    const uint32_t directoryOffset = le32(record + 16);

    if (disk != 0 || directoryDisk != 0)
        return result;
    if (entriesHere != entries || entries == 0 || entries == 0xFFFF)
        return result;
    if (directorySize == 0 || directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF)
        return result;
    if (e < static_cast<uint64_t>(directorySize) + directoryOffset)
        return result;

    uint8_t header[4];
    if (!readAt(e - directorySize, header, sizeof(header)) || !isSignature(header, 0x01, 0x02))
        return result;

    result.rejected = false;
    const uint64_t base = e - directorySize - directoryOffset;
    result.region = Region{ base, fileSize - base };
    return result;
}

}

Located locate(uint64_t fileSize, const ReadAt& readAt)
{
    if (fileSize < EndRecordSize)
        return {};
    const uint64_t tailLength = std::min(fileSize, TailSize);
    const uint64_t tailStart = fileSize - tailLength;
    std::vector<uint8_t> tail(static_cast<size_t>(tailLength));
    if (!readAt(tailStart, tail.data(), tail.size()))
        return {};

    // An end record cut by the file's end starts in its last 21 bytes or
    // claims a comment longer than what follows it.
    Located none;
    for (size_t i = tail.size() - 3; i-- > tail.size() - EndRecordSize + 1;) {
        if (isSignature(&tail[i], 0x05, 0x06))
            none.cutShort = true;
    }
    for (size_t i = tail.size() - EndRecordSize + 1; i-- > 0;) {
        if (!isSignature(&tail[i], 0x05, 0x06))
            continue;
        const uint64_t e = tailStart + i;
        const uint16_t commentLength = le16(&tail[i + 20]);
        if (e + EndRecordSize + commentLength != fileSize) {
            none.cutShort = none.cutShort || e + EndRecordSize + commentLength > fileSize;
            continue;
        }
        return judge(&tail[i], e, fileSize, readAt);
    }
    if (!none.cutShort)
        none.cutShort = endsInCentralDirectory(tail);
    if (!none.cutShort)
        none.endMissing = archiveWithoutEnd(fileSize, readAt);
    return none;
}

bool mountRegion(const std::filesystem::path& executable, const Region& region, const std::string& viewName,
                 const std::optional<std::string>& root)
{
    PHYSFS_Io* io = AppendedArchiveIo::create(executable, region);
    if (!io)
        return false;

    ZipArchiver::RootScope scope(root.value_or(std::string()));
    if (!PHYSFS_mountIo(io, viewName.c_str(), nullptr, 0)) {
        io->destroy(io);
        return false;
    }
    // Only our own reader knows the root; a view opened by any other
    // archiver would show the whole archive.
    if (root && !scope.used()) {
        PHYSFS_unmount(viewName.c_str());
        return false;
    }
    return true;
}

bool mount(const std::filesystem::path& executable)
{
    if (executable.empty())
        return false;
    std::error_code ec;
    const uint64_t size = std::filesystem::file_size(executable, ec);
    if (ec)
        return false;
    std::ifstream in(executable, std::ios::binary);
    if (!in.is_open())
        return false;

    const ReadAt readAt = [&in](uint64_t offset, void* buffer, size_t count) {
        in.clear();
        in.seekg(static_cast<std::streamoff>(offset));
        in.read(static_cast<char*>(buffer), static_cast<std::streamsize>(count));
        return in.gcount() == static_cast<std::streamsize>(count);
    };
    const Located located = locate(size, readAt);
    in.close();
    if (!located.region) {
        if (located.rejected)
            g_logger.warning("Ignoring the damaged archive appended to '{}'", executable.generic_string());
        else if (located.cutShort)
            g_logger.warning("Ignoring the damaged archive appended to '{}': it is cut short", executable.generic_string());
        else if (located.endMissing)
            g_logger.warning("Ignoring the damaged archive appended to '{}': its end record is missing",
                             executable.generic_string());
        return false;
    }

    const Region region = *located.region;
    std::string error;
    const auto view = [&](const char* name, const std::optional<std::string>& root) {
        if (mountRegion(executable, region, name, root))
            return true;
        error = physfsErrorText();
        return false;
    };
    bool mounted = view(WholeView, std::nullopt);
    if (mounted && !view(DataView, "/data")) {
        PHYSFS_unmount(WholeView);
        mounted = false;
    } else if (mounted && !view(ModulesView, "/modules")) {
        PHYSFS_unmount(DataView);
        PHYSFS_unmount(WholeView);
        mounted = false;
    }
    if (!mounted)
        g_logger.warning("Unable to mount the archive appended to '{}': {}", executable.generic_string(), error);
    return mounted;
}

}
