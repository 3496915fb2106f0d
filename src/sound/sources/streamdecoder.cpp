#include "sound/sources/streamdecoder.h"

#include "sound/sources/soundfile.h"
#include "sound/sources/streamdecodequeue.h"

#include <algorithm>
#include <cstring>
#include <utility>

void StreamDecoder::setFile(const SoundFilePtr& file, bool decodeSoon)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_file != file) {
            m_file = file;
            m_ready = 0;
            m_ended = false;
            m_reposition = Reposition::None;
            ++m_generation;
        }
    }
    if (decodeSoon)
        requestDecode();
}

void StreamDecoder::setLooping(bool looping)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_looping == looping)
            return;
        m_looping = looping;
        // Only a chunk that met the end of the file depends on looping; one
        // still being decoded is checked when it is done.
        for (int i = 0; i < m_ready; ++i) {
            if (m_ring[static_cast<size_t>((m_read + i) % RingSize)].metEnd) {
                discardFrom(i);
                break;
            }
        }
    }
    requestDecode();
}

void StreamDecoder::setPick(int32_t pick)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_pick == pick)
            return;
        m_pick = pick;
        discardFrom(0);
    }
    requestDecode();
}

void StreamDecoder::discardFrom(int index)
{
    if (index < m_ready) {
        m_reposition = Reposition::SeekTo;
        m_seekTarget = m_ring[static_cast<size_t>((m_read + index) % RingSize)].start;
        m_ready = index;
        m_ended = false;
    } else if (m_decoding && m_reposition == Reposition::None) {
        m_reposition = Reposition::BackToRunning;
    }
    ++m_generation;
}

void StreamDecoder::rewind()
{
    {
        std::lock_guard lock(m_mutex);
        m_ready = 0;
        m_ended = false;
        m_reposition = Reposition::Rewind;
        ++m_generation;
    }
    requestDecode();
}

void StreamDecoder::cancel()
{
    std::lock_guard lock(m_mutex);
    m_cancelled = true;
    m_ready = 0;
    // A decode still running holds its own reference.
    m_file.reset();
    ++m_generation;
}

const StreamDecoder::Chunk* StreamDecoder::front()
{
    std::lock_guard lock(m_mutex);
    return m_ready > 0 ? &m_ring[static_cast<size_t>(m_read)] : nullptr;
}

void StreamDecoder::pop()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_ready == 0)
            return;
        m_read = (m_read + 1) % RingSize;
        --m_ready;
    }
    requestDecode();
}

bool StreamDecoder::isEnded()
{
    std::lock_guard lock(m_mutex);
    return m_ended && m_ready == 0;
}

bool StreamDecoder::decodeNow()
{
    for (;;) {
        switch (decodeOne()) {
        case Step::Made: return true;
        case Step::Stop: return false;
        case Step::Retry: break;
        }
    }
}

void StreamDecoder::requestDecode()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_requested || m_cancelled || !m_file || m_ended || m_ready >= RingSize)
            return;
        m_requested = true;
    }
    StreamDecodeQueue::get().request(shared_from_this());
}

void StreamDecoder::waitIdle()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return !m_requested && m_running == 0; });
}

void StreamDecoder::decodeAhead()
{
    {
        std::lock_guard lock(m_mutex);
        ++m_running;
    }
    while (decodeOne() != Step::Stop) {
    }
    std::lock_guard lock(m_mutex);
    --m_running;
    m_idle.notify_all();
}

void StreamDecoder::runRequested()
{
    {
        std::lock_guard lock(m_mutex);
        // Cleared first: a chunk taken while this runs asks again.
        m_requested = false;
        ++m_running;
    }
    while (decodeOne() != Step::Stop) {
    }
    std::lock_guard lock(m_mutex);
    --m_running;
    m_idle.notify_all();
}

StreamDecoder::Step StreamDecoder::decodeOne()
{
    std::lock_guard fileLock(m_fileMutex);
    SoundFilePtr file;
    Reposition reposition = Reposition::None;
    int64_t target = 0;
    uint32_t generation = 0;
    bool looping = false;
    int32_t pick = 0;
    Chunk* chunk = nullptr;
    {
        std::lock_guard lock(m_mutex);
        if (m_cancelled || !m_file || m_ended || m_ready >= RingSize)
            return Step::Stop;
        file = m_file;
        if (m_reposition != Reposition::BackToRunning)
            reposition = std::exchange(m_reposition, Reposition::None);
        target = m_seekTarget;
        generation = m_generation;
        looping = m_looping;
        pick = m_pick;
        chunk = &m_ring[static_cast<size_t>((m_read + m_ready) % RingSize)];
        m_decoding = true;
    }
    if (reposition == Reposition::Rewind)
        file->reset();
    else if (reposition == Reposition::SeekTo)
        file->seek(target);
    const int64_t start = file->tell();
    try {
        decodeChunk(*file, *chunk, looping, pick);
    } catch (...) {
        // A file that cannot be read on ends where it failed.
        chunk->size = 0;
        chunk->end = true;
        chunk->metEnd = true;
    }
    chunk->start = start;
    chunk->looping = looping;

    std::lock_guard lock(m_mutex);
    m_decoding = false;
    bool stale = generation != m_generation || m_cancelled;
    if (!stale && chunk->metEnd && looping != m_looping) {
        stale = true;
        m_reposition = Reposition::SeekTo;
        m_seekTarget = start;
    }
    if (stale) {
        // Settings changed while it ran: decoded again from where it began.
        if (m_reposition == Reposition::BackToRunning) {
            m_reposition = Reposition::SeekTo;
            m_seekTarget = start;
        }
        return m_cancelled ? Step::Stop : Step::Retry;
    }
    ++m_ready;
    if (chunk->end)
        m_ended = true;
    return Step::Made;
}

void StreamDecoder::decodeChunk(SoundFile& file, Chunk& chunk, bool looping, int32_t pick)
{
    const int limit = pick == 0 ? ChunkSize : 2 * ChunkSize;
    if (chunk.data.size() < static_cast<size_t>(limit))
        chunk.data.resize(static_cast<size_t>(limit));
    char* data = chunk.data.data();
    chunk.end = false;
    chunk.metEnd = false;

    int filled = 0;
    bool rewound = false;
    while (filled < limit) {
        const int got = std::max(0, file.read(data + filled, limit - filled));
        filled += got;
        if (filled >= limit)
            break;
        // Short of full: the end of the file. A loop rewinds, unless the
        // file gave nothing even from its start, which would never end.
        chunk.metEnd = true;
        if (looping && !(rewound && got == 0)) {
            file.reset();
            rewound = true;
            continue;
        }
        chunk.end = true;
        break;
    }

    ALenum format = file.getSampleFormat();
    int size = filled;
    if (format == AL_FORMAT_STEREO16 && pick != 0) {
        // One side of each frame, halved in place ahead of the reads.
        const int channel = pick == 1 ? 0 : 1;
        const int frames = filled / 4;
        for (int i = 0; i < frames; ++i) {
            int16_t sample;
            std::memcpy(&sample, data + 4 * i + 2 * channel, sizeof sample);
            std::memcpy(data + 2 * i, &sample, sizeof sample);
        }
        size = filled / 2;
        format = AL_FORMAT_MONO16;
    }
    chunk.size = size;
    chunk.format = format;
}
