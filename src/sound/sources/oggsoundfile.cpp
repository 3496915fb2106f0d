#include "sound/sources/oggsoundfile.h"

#include "app/core/logger.h"
#include "resources/filestream.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace {

size_t readStream(void* ptr, size_t size, size_t count, void* source) noexcept
{
    if (size == 0 || count == 0)
        return 0;
    try {
        auto* file = static_cast<FileStream*>(source);
        const size_t limit = std::numeric_limits<uint32_t>::max();
        const int got = file->read(ptr, static_cast<uint32_t>(std::min(size, limit)), static_cast<uint32_t>(std::min(count, limit)));
        return got > 0 ? static_cast<size_t>(got) : 0;
    } catch (...) {
        errno = EIO;
        return 0;
    }
}

int seekStream(void* source, ogg_int64_t offset, int origin) noexcept
{
    try {
        auto* file = static_cast<FileStream*>(source);
        int64_t base = 0;
        switch (origin) {
        case SEEK_SET: break;
        case SEEK_CUR: base = file->tell(); break;
        case SEEK_END: base = file->size(); break;
        default: return -1;
        }
        // Positions are 32-bit; one outside that range is refused, not wrapped.
        if (offset > std::numeric_limits<uint32_t>::max() || offset < -static_cast<int64_t>(std::numeric_limits<uint32_t>::max()))
            return -1;
        const int64_t target = base + offset;
        if (target < 0 || target > std::numeric_limits<uint32_t>::max())
            return -1;
        file->seek(static_cast<uint32_t>(target));
        return 0;
    } catch (...) {
        return -1;
    }
}

int closeStream(void* source) noexcept
{
    try {
        static_cast<FileStream*>(source)->close();
        return 0;
    } catch (...) {
        return -1;
    }
}

long tellStream(void* source) noexcept
{
    try {
        return static_cast<long>(static_cast<FileStream*>(source)->tell());
    } catch (...) {
        return -1;
    }
}

}

OggSoundFile::OggSoundFile(FileStreamPtr file) : SoundFile(std::move(file)) {}

OggSoundFile::~OggSoundFile()
{
    ov_clear(&m_vorbisFile);
}

ov_callbacks OggSoundFile::streamCallbacks() { return { readStream, seekStream, closeStream, tellStream }; }

bool OggSoundFile::prepareOgg()
{
    const int opened = ov_open_callbacks(m_file.get(), &m_vorbisFile, nullptr, 0, streamCallbacks());
    const vorbis_info* info = opened == 0 ? ov_info(&m_vorbisFile, -1) : nullptr;
    // The decoded size is checked before anything is sized from it: a
    // corrupt last granule must not become a huge allocation.
    const ogg_int64_t samples = info ? ov_pcm_total(&m_vorbisFile, -1) : -1;
    const int64_t size = info && samples >= 0 && info->channels > 0 && samples <= std::numeric_limits<int32_t>::max()
        ? 2 * static_cast<int64_t>(info->channels) * samples
        : -1;
    if (size <= 0 || size > std::numeric_limits<int32_t>::max()) {
        g_logger.error("Ogg file not supported: {}", getName());
        return false;
    }
    m_channels = info->channels;
    m_rate = static_cast<int>(info->rate);
    m_bps = 16;
    m_size = static_cast<int>(size);
    return true;
}

int OggSoundFile::read(void* buffer, int bufferSize)
{
    auto* out = static_cast<char*>(buffer);
    int total = 0;
    int bitstream = 0;
    while (bufferSize > 0) {
        const long got = ov_read(&m_vorbisFile, out, bufferSize, 0, 2, 1, &bitstream);
        // A hole or a damaged packet ends the read as the end does: the
        // position never moves back and the loop cannot spin.
        if (got <= 0)
            break;
        out += got;
        total += static_cast<int>(got);
        bufferSize -= static_cast<int>(got);
    }
    return total;
}

void OggSoundFile::reset() { ov_pcm_seek(&m_vorbisFile, 0); }

int64_t OggSoundFile::tell()
{
    const ogg_int64_t position = ov_pcm_tell(&m_vorbisFile);
    return position < 0 ? 0 : position;
}

void OggSoundFile::seek(int64_t position) { ov_pcm_seek(&m_vorbisFile, position); }
