#pragma once

#include "sound/declarations.h"

#include <AL/al.h>

#include <memory>

// One OpenAL buffer, filled once with a whole decoded sound.
class SoundBuffer : public std::enable_shared_from_this<SoundBuffer>
{
public:
    SoundBuffer();
    ~SoundBuffer();
    SoundBuffer(const SoundBuffer&) = delete;
    SoundBuffer& operator=(const SoundBuffer&) = delete;

    bool fillBuffer(const SoundFilePtr& soundFile);
    bool fillBuffer(ALenum sampleFormat, const void* data, int size, ALsizei rate);

    ALuint getBufferId() const { return m_bufferId; }

private:
    ALuint m_bufferId{ 0 };
};
