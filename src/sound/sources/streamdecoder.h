#pragma once

#include "sound/declarations.h"

#include <AL/al.h>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class StreamDecoder;
using StreamDecoderPtr = std::shared_ptr<StreamDecoder>;

// Decodes a stream's file ahead of need into a small ring of chunks, on the
// worker pool, so that the processing thread only hands finished chunks to
// the library. Only whoever holds the file lock touches the file; a result
// decoded under settings changed meanwhile is dropped and decoded again
// from where it began. The stream's end cancels it and lets the file go; a
// decode still running keeps the decoder and the file until it returns.
class StreamDecoder : public std::enable_shared_from_this<StreamDecoder>
{
public:
    static constexpr int RingSize = 4;
    // Bytes of one chunk, doubled while a channel pick halves them.
    static constexpr int ChunkSize = 102400;

    struct Chunk
    {
        std::vector<char> data;
        int size{ 0 };
        ALenum format{ 0 };
        // A non-looping read reached the end of the file.
        bool end{ false };
        // The read met the end of the file (rewound or ended there).
        bool metEnd{ false };
        bool looping{ false };
        int64_t start{ 0 };
    };

    // Processing thread. A new file empties the ring; the same file again
    // keeps what was decoded for it.
    void setFile(const SoundFilePtr& file, bool decodeSoon = true);
    void setLooping(bool looping);
    void setPick(int32_t pick);
    // The next chunk comes from the start of the file.
    void rewind();
    void cancel();

    // The oldest decoded chunk, else null; it stays put until pop.
    const Chunk* front();
    void pop();
    // Decodes one chunk on the calling thread, after any decode running;
    // false when none could be made (the ring full, the file ended).
    bool decodeNow();
    // No chunk is left and none will come before a rewind.
    bool isEnded();
    // Asks the worker pool to fill the ring.
    void requestDecode();
    // Blocks until no decode is asked for or running (tests).
    void waitIdle();

    // Any thread: fills the ring, on the calling thread.
    void decodeAhead();
    // Worker pool, from the queue of asked decodes.
    void runRequested();

private:
    enum class Step { Made, Retry, Stop };
    enum class Reposition { None, Rewind, SeekTo, BackToRunning };
    Step decodeOne();
    void decodeChunk(SoundFile& file, Chunk& chunk, bool looping, int32_t pick);
    // Drops ready chunks from the given one on.
    void discardFrom(int index);

    std::mutex m_fileMutex;
    std::mutex m_mutex;
    std::condition_variable m_idle;
    SoundFilePtr m_file;
    std::array<Chunk, RingSize> m_ring;
    int m_read{ 0 };
    int m_ready{ 0 };
    uint32_t m_generation{ 0 };
    bool m_looping{ false };
    int32_t m_pick{ 0 };
    bool m_ended{ false };
    bool m_cancelled{ false };
    bool m_decoding{ false };
    Reposition m_reposition{ Reposition::None };
    int64_t m_seekTarget{ 0 };
    bool m_requested{ false };
    int m_running{ 0 };
};
