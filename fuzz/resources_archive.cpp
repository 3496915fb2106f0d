// Feeds arbitrary files to the end-of-archive scanner and, when it accepts
// one, mounts the region with the ZIP reader and reads every entry.
#include "resources/exearchive.h"
#include "resources/ziparchiver.h"

#include <physfs.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr PHYSFS_uint64 ReadLimit = 1 << 20;

// A reader over the input bytes (PhysFS's own memory reader leaks on unmount).
struct Region
{
    const uint8_t* data;
    PHYSFS_uint64 size;
    PHYSFS_uint64 position;
};

PHYSFS_Io* makeIo(const Region& region);

PHYSFS_sint64 ioRead(PHYSFS_Io* io, void* buffer, PHYSFS_uint64 len)
{
    auto* r = static_cast<Region*>(io->opaque);
    const PHYSFS_uint64 n = std::min(len, r->size - r->position);
    std::memcpy(buffer, r->data + r->position, n);
    r->position += n;
    return static_cast<PHYSFS_sint64>(n);
}

int ioSeek(PHYSFS_Io* io, PHYSFS_uint64 offset)
{
    auto* r = static_cast<Region*>(io->opaque);
    if (offset > r->size)
        return 0;
    r->position = offset;
    return 1;
}

PHYSFS_sint64 ioTell(PHYSFS_Io* io)
{
    return static_cast<PHYSFS_sint64>(static_cast<Region*>(io->opaque)->position);
}

PHYSFS_sint64 ioLength(PHYSFS_Io* io)
{
    return static_cast<PHYSFS_sint64>(static_cast<Region*>(io->opaque)->size);
}

PHYSFS_Io* ioDuplicate(PHYSFS_Io* io)
{
    return makeIo(*static_cast<Region*>(io->opaque));
}

void ioDestroy(PHYSFS_Io* io)
{
    delete static_cast<Region*>(io->opaque);
    delete io;
}

PHYSFS_Io* makeIo(const Region& region)
{
    auto* io = new PHYSFS_Io{};
    io->opaque = new Region(region);
    io->read = ioRead;
    io->seek = ioSeek;
    io->tell = ioTell;
    io->length = ioLength;
    io->duplicate = ioDuplicate;
    io->destroy = ioDestroy;
    return io;
}

void readTree(const std::string& dir, int depth)
{
    if (depth > 8)
        return;
    char** list = PHYSFS_enumerateFiles(dir.c_str());
    if (!list)
        return;
    for (char** name = list; *name; ++name) {
        const std::string path = dir == "/" ? "/" + std::string(*name) : dir + "/" + *name;
        PHYSFS_Stat st{};
        if (!PHYSFS_stat(path.c_str(), &st))
            continue;
        if (st.filetype == PHYSFS_FILETYPE_DIRECTORY) {
            readTree(path, depth + 1);
            continue;
        }
        if (PHYSFS_File* file = PHYSFS_openRead(path.c_str())) {
            std::vector<char> buffer(4096);
            PHYSFS_uint64 total = 0;
            PHYSFS_sint64 got;
            while (total < ReadLimit && (got = PHYSFS_readBytes(file, buffer.data(), buffer.size())) > 0)
                total += static_cast<PHYSFS_uint64>(got);
            PHYSFS_seek(file, total / 2);
            PHYSFS_readBytes(file, buffer.data(), 16);
            PHYSFS_close(file);
        }
    }
    PHYSFS_freeList(list);
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const exearchive::Located located = exearchive::locate(size, [&](uint64_t offset, void* buffer, size_t count) {
        if (offset > size || size - offset < count)
            return false;
        std::memcpy(buffer, data + offset, count);
        return true;
    });
    if (!located.region)
        return 0;

    // A fresh file system per input, so nothing carries over between runs.
    if (!PHYSFS_init(nullptr))
        return 0;
    ZipArchiver::install();
    const uint8_t* region = data + located.region->base;
    for (const char* root : { "", "data" }) {
        ZipArchiver::RootScope scope(root);
        PHYSFS_Io* io = makeIo(Region{ region, located.region->length, 0 });
        if (!PHYSFS_mountIo(io, "fuzz.zip", nullptr, 0)) {
            io->destroy(io);
            continue;
        }
        readTree("/", 0);
        PHYSFS_unmount("fuzz.zip");
    }
    PHYSFS_deinit();
    return 0;
}
