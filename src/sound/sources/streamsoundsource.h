#pragma once

#include "sound/sources/soundsource.h"
#include "sound/sources/streamdecoder.h"

#include <array>
#include <string>

// A source that decodes its file while it plays, through a queue of four
// buffers; it loops by rewinding the file, never through the library. The
// decoding runs ahead on the worker pool (the decoder's ring); the buffers
// are filled from the chunks that are ready.
class StreamSoundSource : public SoundSource
{
public:
    enum ChannelPick : int32_t { BothChannels, LeftChannel, RightChannel };

    static constexpr int BufferCount = 4;
    static constexpr int BufferSize = StreamDecoder::ChunkSize;

    StreamSoundSource();
    ~StreamSoundSource() override;

    void play() override;
    void stop() override;
    bool isPlaying() override { return m_playing; }
    void setLooping(bool looping) override;
    void update() override;

    // A stream asked to play starts at once, decoding here what the worker
    // pool has not decoded yet.
    void setSoundFile(const SoundFilePtr& soundFile);
    // The sound poll's hand-over: decodes nothing on the calling thread; a
    // start without a decoded chunk waits for the next update.
    void receiveSoundFile(const SoundFilePtr& soundFile);
    void setChannelPick(ChannelPick pick);
    // Opens the file on the calling thread; the engine opens its streams on
    // the worker pool instead.
    void loadFile(const std::string& name);

    const SoundFilePtr& getSoundFile() const { return m_soundFile; }
    bool isWaitingFile() const { return m_waitingFile; }
    bool isAtEndOfFile() const { return m_eof; }
    int getQueuedCount() const;
    // The decoder a file-opening task fills before the hand-over.
    const StreamDecoderPtr& getDecoder() const { return m_decoder; }
    // Refills of buffers that still have at least two queued behind them
    // that the updates may make until the next call; negative: no limit.
    // Spreads the refills of streams started together over several polls.
    static void setRefillBudget(int budget) { s_refillBudget = budget; }
    // Blocks until the decodes asked for have run (tests).
    void waitForDecoder() { m_decoder->waitIdle(); }

private:
    enum class Refill { More, Last, NotReady };
    // Queues the next decoded chunk in the buffer; Last once no more data is
    // to be expected from this refill on; NotReady when the chunk is still
    // being decoded and the caller may not decode it.
    Refill refillBuffer(size_t index, bool mayDecode);
    // Fills the buffers out of the queue, in order, until one is not More.
    Refill fillFree(bool mayDecode);
    void start(bool mayDecode);
    void handOver(const SoundFilePtr& soundFile, bool mayDecode);
    void unqueueAll();

    static inline int s_refillBudget = -1;

    SoundFilePtr m_soundFile;
    StreamDecoderPtr m_decoder;
    std::array<SoundBufferPtr, BufferCount> m_buffers;
    // Whether each buffer is in the library source's queue.
    std::array<bool, BufferCount> m_queued{};
    ChannelPick m_channelPick{ BothChannels };
    bool m_streamLooping{ false };
    bool m_playing{ false };
    bool m_eof{ false };
    bool m_waitingFile{ false };
    // Refilled after an underrun and not yet restarted: the library counts
    // the buffers of a stopped source as processed although none was heard.
    bool m_refilledWhileStopped{ false };
    // Asked to play while no chunk was decoded: starts at a later update.
    bool m_startPending{ false };
};
