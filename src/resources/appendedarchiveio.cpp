#include "resources/appendedarchiveio.h"

#include <algorithm>

namespace {

AppendedArchiveIo* stateOf(PHYSFS_Io* io)
{
    return static_cast<AppendedArchiveIo*>(io->opaque);
}

}

AppendedArchiveIo::AppendedArchiveIo(const std::filesystem::path& executable, const exearchive::Region& region,
                                     uint64_t position)
    : m_executable(executable), m_base(region.base), m_length(region.length), m_position(position),
      m_stream(executable, std::ios::binary)
{
}

PHYSFS_Io* AppendedArchiveIo::create(const std::filesystem::path& executable, const exearchive::Region& region,
                                     uint64_t position)
{
    std::unique_ptr<AppendedArchiveIo> state(new AppendedArchiveIo(executable, region, position));
    if (!state->m_stream.is_open())
        return nullptr;
    auto* io = new PHYSFS_Io{};
    io->version = 0;
    io->opaque = state.release();
    io->read = &AppendedArchiveIo::read;
    io->write = nullptr;
    io->seek = &AppendedArchiveIo::seek;
    io->tell = &AppendedArchiveIo::tell;
    io->length = &AppendedArchiveIo::length;
    io->duplicate = &AppendedArchiveIo::duplicate;
    io->flush = nullptr;
    io->destroy = &AppendedArchiveIo::destroy;
    return io;
}

PHYSFS_sint64 AppendedArchiveIo::read(PHYSFS_Io* io, void* buffer, PHYSFS_uint64 len)
{
    AppendedArchiveIo* self = stateOf(io);
    if (self->m_position >= self->m_length)
        return 0;
    const uint64_t want = std::min<uint64_t>(len, self->m_length - self->m_position);
    self->m_stream.clear();
    self->m_stream.seekg(static_cast<std::streamoff>(self->m_base + self->m_position));
    self->m_stream.read(static_cast<char*>(buffer), static_cast<std::streamsize>(want));
    const auto got = static_cast<uint64_t>(std::max<std::streamsize>(self->m_stream.gcount(), 0));
    self->m_position += got;
    if (got == 0 && want > 0) {
        PHYSFS_setErrorCode(PHYSFS_ERR_IO);
        return -1;
    }
    return static_cast<PHYSFS_sint64>(got);
}

int AppendedArchiveIo::seek(PHYSFS_Io* io, PHYSFS_uint64 offset)
{
    AppendedArchiveIo* self = stateOf(io);
    if (offset > self->m_length) {
        PHYSFS_setErrorCode(PHYSFS_ERR_PAST_EOF);
        return 0;
    }
    self->m_position = offset;
    return 1;
}

PHYSFS_sint64 AppendedArchiveIo::tell(PHYSFS_Io* io)
{
    return static_cast<PHYSFS_sint64>(stateOf(io)->m_position);
}

PHYSFS_sint64 AppendedArchiveIo::length(PHYSFS_Io* io)
{
    return static_cast<PHYSFS_sint64>(stateOf(io)->m_length);
}

PHYSFS_Io* AppendedArchiveIo::duplicate(PHYSFS_Io* io)
{
    const AppendedArchiveIo* self = stateOf(io);
    PHYSFS_Io* copy = create(self->m_executable, exearchive::Region{ self->m_base, self->m_length }, self->m_position);
    if (!copy)
        PHYSFS_setErrorCode(PHYSFS_ERR_IO);
    return copy;
}

void AppendedArchiveIo::destroy(PHYSFS_Io* io)
{
    delete stateOf(io);
    delete io;
}
