#include "sound/sources/soundbuffer.h"

#include "app/core/logger.h"
#include "sound/sources/alerror.h"
#include "sound/sources/soundfile.h"

#include <vector>

SoundBuffer::SoundBuffer() { alGenBuffers(1, &m_bufferId); }

SoundBuffer::~SoundBuffer()
{
    if (m_bufferId != 0)
        alDeleteBuffers(1, &m_bufferId);
}

bool SoundBuffer::fillBuffer(const SoundFilePtr& soundFile)
{
    const ALenum format = soundFile->getSampleFormat();
    if (format == SoundFile::UndeterminedFormat) {
        g_logger.error("Unable to determine sample format for '{}'", soundFile->getName());
        return false;
    }
    // The file has checked its size against the 32-bit range when it opened.
    const int size = soundFile->getSize();
    if (size <= 0) {
        g_logger.error("Unable to fill audio buffer data for '{}'", soundFile->getName());
        return false;
    }
    std::vector<char> samples(static_cast<size_t>(size));
    if (soundFile->read(samples.data(), size) <= 0) {
        g_logger.error("Unable to fill audio buffer data for '{}'", soundFile->getName());
        return false;
    }
    return fillBuffer(format, samples.data(), size, soundFile->getRate());
}

bool SoundBuffer::fillBuffer(ALenum sampleFormat, const void* data, int size, ALsizei rate)
{
    alBufferData(m_bufferId, sampleFormat, data, size, rate);
    if (const ALenum err = alGetError(); err != AL_NO_ERROR) {
        g_logger.error("Unable to fill audio buffer data: {}", alErrorText(err));
        return false;
    }
    return true;
}
