#pragma once

#include "sound/declarations.h"

#include <AL/al.h>

#include <cstdint>
#include <memory>
#include <string>

class FileStream;
using FileStreamPtr = std::shared_ptr<FileStream>;

// A decoded sound file: 16-bit samples, channels interleaved.
class SoundFile : public std::enable_shared_from_this<SoundFile>
{
public:
    explicit SoundFile(FileStreamPtr file) : m_file(std::move(file)) {}
    virtual ~SoundFile() = default;
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;

    // Opens an Ogg Vorbis file; throws for a missing or foreign file, gives
    // an empty pointer for one the decoder refuses (logged).
    static SoundFilePtr loadSoundFile(const std::string& path);

    // Bytes decoded into the buffer; fewer than asked only at the end.
    virtual int read(void* buffer, int bufferSize) { (void)buffer; (void)bufferSize; return -1; }
    virtual void reset() {}
    // A decoded position that seek returns to exactly; 0 where the file
    // has no positions.
    virtual int64_t tell() { return 0; }
    virtual void seek(int64_t position) { (void)position; }

    std::string getName() const;
    // No buffer takes it.
    static constexpr ALenum UndeterminedFormat = 0x1030;
    // UndeterminedFormat for a layout OpenAL has no format of.
    ALenum getSampleFormat() const;
    int getChannels() const { return m_channels; }
    int getRate() const { return m_rate; }
    int getBps() const { return m_bps; }
    int getSize() const { return m_size; }

protected:
    FileStreamPtr m_file;
    int m_channels{ 0 };
    int m_rate{ 0 };
    int m_bps{ 0 };
    int m_size{ 0 };
};
