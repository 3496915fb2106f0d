#include "sound/sources/streamsoundsource.h"

#include "app/core/logger.h"
#include "sound/sources/alerror.h"
#include "sound/sources/soundbuffer.h"
#include "sound/sources/soundfile.h"
#include "sound/manager/soundmanager.h"

#include <algorithm>
#include <utility>

StreamSoundSource::StreamSoundSource() : m_decoder(std::make_shared<StreamDecoder>())
{
    m_kind = StreamKind;
    for (auto& buffer : m_buffers)
        buffer = std::make_shared<SoundBuffer>();
}

StreamSoundSource::~StreamSoundSource()
{
    // A decode still running keeps the decoder and the file until it ends.
    m_decoder->cancel();
    m_playing = false;
    if (!m_waitingFile && ownsLibraryObjects()) {
        alSourceStop(m_sourceId);
        releaseBuffer();
        unqueueAll();
    }
}

void StreamSoundSource::setSoundFile(const SoundFilePtr& soundFile) { handOver(soundFile, true); }

void StreamSoundSource::receiveSoundFile(const SoundFilePtr& soundFile) { handOver(soundFile, false); }

void StreamSoundSource::handOver(const SoundFilePtr& soundFile, bool mayDecode)
{
    m_soundFile = soundFile;
    m_decoder->setFile(soundFile);
    if (m_waitingFile) {
        m_waitingFile = false;
        if (m_playing)
            start(mayDecode);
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

void StreamSoundSource::setChannelPick(ChannelPick pick)
{
    if (m_channelPick == pick)
        return;
    m_channelPick = pick;
    m_decoder->setPick(pick);
}

void StreamSoundSource::play() { start(true); }

void StreamSoundSource::start(bool mayDecode)
{
    m_playing = true;
    m_refilledWhileStopped = false;
    m_startPending = false;
    if (!m_soundFile) {
        m_waitingFile = true;
        return;
    }
    if (m_eof) {
        m_decoder->rewind();
        m_eof = false;
    }
    // Only buffers out of the queue are refilled: the library refuses to
    // refill one it still holds.
    if (fillFree(mayDecode) == Refill::NotReady && getQueuedCount() == 0) {
        // Played without data the library would stop at once.
        m_startPending = true;
        return;
    }
    alSourcePlay(m_sourceId);
}

void StreamSoundSource::stop()
{
    m_playing = false;
    m_refilledWhileStopped = false;
    m_startPending = false;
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
    m_decoder->setLooping(looping);
}

StreamSoundSource::Refill StreamSoundSource::fillFree(bool mayDecode)
{
    for (size_t i = 0; i < m_buffers.size(); ++i) {
        if (m_queued[i])
            continue;
        if (const Refill refill = refillBuffer(i, mayDecode); refill != Refill::More)
            return refill;
    }
    return Refill::More;
}

StreamSoundSource::Refill StreamSoundSource::refillBuffer(size_t index, bool mayDecode)
{
    if (m_waitingFile || !m_soundFile)
        return Refill::Last;
    const StreamDecoder::Chunk* chunk = m_decoder->front();
    if (!chunk && mayDecode) {
        // The worker may have filled the ring meanwhile.
        m_decoder->decodeNow();
        chunk = m_decoder->front();
    }
    if (!chunk) {
            // The file already read to its end reads nothing more.
        if (m_decoder->isEnded()) {
            m_eof = true;
            return Refill::Last;
        }
        m_decoder->requestDecode();
        return Refill::NotReady;
    }
    if (chunk->end)
        m_eof = true;
    const int size = chunk->size;
    if (size <= 0) {
        m_decoder->pop();
        return Refill::Last;
    }

    const ALuint name = m_buffers[index]->getBufferId();
    alBufferData(name, chunk->format, chunk->data.data(), size, m_soundFile->getRate());
    if (const ALenum err = alGetError(); err != AL_NO_ERROR)
        g_logger.error("Unable to refill audio buffer for '{}': {}", m_soundFile->getName(), alErrorText(err));
    m_decoder->pop();
    alSourceQueueBuffers(m_sourceId, 1, &name);
    if (const ALenum err = alGetError(); err != AL_NO_ERROR)
        g_logger.error("Unable to queue audio buffer for '{}': {}", m_soundFile->getName(), alErrorText(err));
    else
        m_queued[index] = true;
    return size >= BufferSize && !m_eof ? Refill::More : Refill::Last;
}

void StreamSoundSource::update()
{
    if (m_waitingFile || !m_soundFile)
        return;
    SoundSource::update();

    if (m_startPending) {
        if (fillFree(false) != Refill::NotReady || getQueuedCount() > 0) {
            m_startPending = false;
            alSourcePlay(m_sourceId);
        }
        return;
    }
    // Buffers left out of the queue while their chunk was being decoded.
    if (m_playing && !m_eof && getQueuedCount() < BufferCount)
        fillFree(false);

    ALint processed = 0;
    alGetSourcei(m_sourceId, AL_BUFFERS_PROCESSED, &processed);
    if (std::exchange(m_refilledWhileStopped, false))
        processed = 0;
    for (ALint i = 0; i < processed; ++i) {
        // Over the budget, a stream with enough still to play waits a poll.
        const int unplayed = getQueuedCount() - (processed - i);
        if (s_refillBudget == 0 && unplayed >= 2)
            break;
        if (s_refillBudget > 0)
            --s_refillBudget;
        ALuint name = 0;
        alSourceUnqueueBuffers(m_sourceId, 1, &name);
        const auto it = std::find_if(m_buffers.begin(), m_buffers.end(), [&](const SoundBufferPtr& b) { return b->getBufferId() == name; });
        if (it == m_buffers.end())
            break;
        const size_t index = static_cast<size_t>(it - m_buffers.begin());
        m_queued[index] = false;
        if (refillBuffer(index, false) != Refill::More)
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
        start(false);
    } else {
        m_refilledWhileStopped = true;
    }
}
