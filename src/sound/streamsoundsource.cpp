#include "sound/streamsoundsource.h"

#include "app/core/logger.h"
#include "sound/alerror.h"
#include "sound/soundbuffer.h"
#include "sound/soundfile.h"
#include "sound/soundmanager.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// One decode buffer for every stream: only the processing thread refills.
char* decodeBuffer()
{
    static std::vector<char> buffer(2 * StreamSoundSource::BufferSize);
    return buffer.data();
}

}

StreamSoundSource::StreamSoundSource()
{
    m_kind = StreamKind;
    for (auto& buffer : m_buffers)
        buffer = std::make_shared<SoundBuffer>();
}

StreamSoundSource::~StreamSoundSource()
{
    m_playing = false;
    if (!m_waitingFile && ownsLibraryObjects()) {
        alSourceStop(m_sourceId);
        releaseBuffer();
        unqueueAll();
    }
}

void StreamSoundSource::setSoundFile(const SoundFilePtr& soundFile)
{
    m_soundFile = soundFile;
    if (m_waitingFile) {
        m_waitingFile = false;
        if (m_playing)
            play();
    }
}

void StreamSoundSource::loadFile(const std::string& name)
{
    const std::string path = g_sounds.resolveSoundFile(name);
    if (const SoundFilePtr file = SoundFile::loadSoundFile(path))
        setSoundFile(file);
    else
        g_logger.error("Unable to load sound file '{}'", path);
}

int StreamSoundSource::getQueuedCount() const { return static_cast<int>(std::count(m_queued.begin(), m_queued.end(), true)); }

void StreamSoundSource::play()
{
    m_playing = true;
    m_refilledWhileStopped = false;
    if (!m_soundFile) {
        m_waitingFile = true;
        return;
    }
    if (m_eof) {
        m_soundFile->reset();
        m_eof = false;
    }
    // Only buffers out of the queue are refilled: the library refuses to
    // refill one it still holds.
    for (size_t i = 0; i < m_buffers.size(); ++i)
        if (!m_queued[i] && !refillBuffer(i))
            break;
    alSourcePlay(m_sourceId);
}

void StreamSoundSource::stop()
{
    m_playing = false;
    m_refilledWhileStopped = false;
    if (m_waitingFile)
        return;
    alSourceStop(m_sourceId);
    releaseBuffer();
    unqueueAll();
}

void StreamSoundSource::unqueueAll()
{
    ALint queued = 0;
    alGetSourcei(m_sourceId, AL_BUFFERS_QUEUED, &queued);
    for (ALint i = 0; i < queued; ++i) {
        ALuint name = 0;
        alSourceUnqueueBuffers(m_sourceId, 1, &name);
    }
    m_queued.fill(false);
}

void StreamSoundSource::setLooping(bool looping)
{
    m_streamLooping = looping;
    m_looping = looping;
    alSourcei(m_sourceId, AL_LOOPING, AL_FALSE);
}

bool StreamSoundSource::refillBuffer(size_t index)
{
    if (m_waitingFile || !m_soundFile)
        return false;
    ALenum format = m_soundFile->getSampleFormat();
    const int limit = m_channelPick == BothChannels ? BufferSize : 2 * BufferSize;
    char* data = decodeBuffer();

    int filled = 0;
    bool rewound = false;
    while (filled < limit) {
        const int got = std::max(0, m_soundFile->read(data + filled, limit - filled));
        filled += got;
        if (filled >= limit)
            break;
        // Short of full: the end of the file. A loop rewinds, unless the
        // file gave nothing even from its start, which would never end.
        if (m_streamLooping && !(rewound && got == 0)) {
            m_soundFile->reset();
            rewound = true;
            continue;
        }
        m_eof = true;
        if (filled <= 0)
            return false;
        break;
    }

    int size = filled;
    if (format == AL_FORMAT_STEREO16 && m_channelPick != BothChannels) {
        auto* samples = reinterpret_cast<int16_t*>(data);
        const int channel = m_channelPick == LeftChannel ? 0 : 1;
        const int frames = filled / 4;
        for (int i = 0; i < frames; ++i)
            samples[i] = samples[2 * i + channel];
        size = filled / 2;
        format = AL_FORMAT_MONO16;
    }

    const ALuint name = m_buffers[index]->getBufferId();
    alBufferData(name, format, data, size, m_soundFile->getRate());
    if (const ALenum err = alGetError(); err != AL_NO_ERROR)
        g_logger.error("Unable to refill audio buffer for '{}': {}", m_soundFile->getName(), alErrorText(err));
    alSourceQueueBuffers(m_sourceId, 1, &name);
    if (const ALenum err = alGetError(); err != AL_NO_ERROR)
        g_logger.error("Unable to queue audio buffer for '{}': {}", m_soundFile->getName(), alErrorText(err));
    else
        m_queued[index] = true;
    return size >= BufferSize && !m_eof;
}

void StreamSoundSource::update()
{
    if (m_waitingFile || !m_soundFile)
        return;
    SoundSource::update();

    ALint processed = 0;
    alGetSourcei(m_sourceId, AL_BUFFERS_PROCESSED, &processed);
    if (std::exchange(m_refilledWhileStopped, false))
        processed = 0;
    for (ALint i = 0; i < processed; ++i) {
        ALuint name = 0;
        alSourceUnqueueBuffers(m_sourceId, 1, &name);
        const auto it = std::find_if(m_buffers.begin(), m_buffers.end(), [&](const SoundBufferPtr& b) { return b->getBufferId() == name; });
        if (it == m_buffers.end())
            break;
        const size_t index = static_cast<size_t>(it - m_buffers.begin());
        m_queued[index] = false;
        if (!refillBuffer(index))
            break;
    }

    ALint state = AL_PLAYING;
    alGetSourcei(m_sourceId, AL_SOURCE_STATE, &state);
    if (state != AL_STOPPED || !m_playing)
        return;
    // Stopped although it should play: at its end, or starved.
    if (m_eof) {
        stop();
    } else if (m_streamLooping || processed == 0) {
        if (processed == 0)
            g_logger.traceError("audio buffer underrun");
        play();
    } else {
        m_refilledWhileStopped = true;
    }
}
