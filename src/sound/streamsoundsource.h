#pragma once

#include "sound/soundsource.h"

#include <array>
#include <string>

// A source that decodes its file while it plays, through a queue of four
// buffers; it loops by rewinding the file, never through the library.
class StreamSoundSource : public SoundSource
{
public:
    enum ChannelPick : int32_t { BothChannels, LeftChannel, RightChannel };

    static constexpr int BufferCount = 4;
    static constexpr int BufferSize = 102400;

    StreamSoundSource();
    ~StreamSoundSource() override;

    void play() override;
    void stop() override;
    bool isPlaying() override { return m_playing; }
    void setLooping(bool looping) override;
    void update() override;

    void setSoundFile(const SoundFilePtr& soundFile);
    void setChannelPick(ChannelPick pick) { m_channelPick = pick; }
    // Opens the file on the calling thread; the engine opens its streams on
    // the worker pool instead.
    void loadFile(const std::string& name);

    const SoundFilePtr& getSoundFile() const { return m_soundFile; }
    bool isWaitingFile() const { return m_waitingFile; }
    bool isAtEndOfFile() const { return m_eof; }
    int getQueuedCount() const;

private:
    // Decodes into the buffer and queues it; false once no more data is to
    // be expected from this refill on.
    bool refillBuffer(size_t index);
    void unqueueAll();

    SoundFilePtr m_soundFile;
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
};
