#pragma once

#include "sound/sources/soundfile.h"

#include <vorbis/vorbisfile.h>

// Ogg Vorbis through vorbisfile, reading the cached file stream.
class OggSoundFile : public SoundFile
{
public:
    explicit OggSoundFile(FileStreamPtr file);
    ~OggSoundFile() override;

    bool prepareOgg();

    int read(void* buffer, int bufferSize) override;
    void reset() override;
    int64_t tell() override;
    void seek(int64_t position) override;

    // The stream callbacks the decoder reads through; a FileStream* is the
    // data source. They never throw: a failed step reports -1 (0 items read).
    static ov_callbacks streamCallbacks();

private:
    OggVorbis_File m_vorbisFile{};
};
