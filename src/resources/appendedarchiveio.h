#pragma once

#include "resources/exearchive.h"

#include <physfs.h>

#include <filesystem>
#include <fstream>
#include <memory>

// A read-only PhysFS I/O record over one region of the executable file.
// Every duplicate has its own stream, so readers never share a position.
class AppendedArchiveIo
{
public:
    // The record and its state, or null when the file does not open.
    static PHYSFS_Io* create(const std::filesystem::path& executable, const exearchive::Region& region,
                             uint64_t position = 0);

private:
    AppendedArchiveIo(const std::filesystem::path& executable, const exearchive::Region& region, uint64_t position);

    static PHYSFS_sint64 read(PHYSFS_Io* io, void* buffer, PHYSFS_uint64 len);
    static int seek(PHYSFS_Io* io, PHYSFS_uint64 offset);
    static PHYSFS_sint64 tell(PHYSFS_Io* io);
    static PHYSFS_sint64 length(PHYSFS_Io* io);
    static PHYSFS_Io* duplicate(PHYSFS_Io* io);
    static void destroy(PHYSFS_Io* io);

    std::filesystem::path m_executable;
    uint64_t m_base;
    uint64_t m_length;
    uint64_t m_position;
    std::ifstream m_stream;
};
