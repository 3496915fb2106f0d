#include "sound/soundtest.h"

#include "sound/kit/oggwriter.h"
#include "sound/loopback.h"
#include "sound/sources/soundfile.h"
#include "sound/sources/streamsoundsource.h"

#include <AL/al.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>

namespace {

using soundtest::countOf;
using soundtest::SoundTest;

// 102400 bytes of 16-bit stereo.
constexpr int FramesPerBuffer = StreamSoundSource::BufferSize / 4;

// Decoded samples without a decoder: a 440 Hz sine at half scale on the
// channels the test asks for, so streams get long files at no cost.
class ToneFile : public SoundFile
{
public:
    ToneFile(int channels, int64_t frames, bool left = true, bool right = true)
        : SoundFile(nullptr), m_frames(frames), m_left(left), m_right(right)
    {
        m_channels = channels;
        m_rate = 44100;
        m_bps = 16;
        m_size = static_cast<int>(frames * channels * 2);
    }
    int read(void* buffer, int bytes) override
    {
        auto* out = static_cast<int16_t*>(buffer);
        const int64_t frames = std::min<int64_t>(bytes / (2 * m_channels), m_frames - m_position);
        for (int64_t f = 0; f < frames; ++f, ++m_position) {
            const auto value = static_cast<int16_t>(16000 * std::sin(2 * std::numbers::pi * 440 * m_position / 44100.0));
            for (int c = 0; c < m_channels; ++c)
                *out++ = (c == 0 ? m_left : m_right) ? value : 0;
        }
        return static_cast<int>(frames * 2 * m_channels);
    }
    void reset() override { m_position = 0; }
    int64_t tell() override { return m_position; }
    void seek(int64_t position) override { m_position = position; }

private:
    int64_t m_frames;
    int64_t m_position{ 0 };
    bool m_left;
    bool m_right;
};

class StreamSoundSourceTest : public SoundTest
{
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        m_loopback = std::make_unique<soundtest::Loopback>();
        ASSERT_TRUE(m_loopback->isOpen());
    }
    void TearDown() override
    {
        StreamSoundSource::setRefillBudget(-1);
        m_stream.reset();
        m_loopback.reset();
        SoundTest::TearDown();
    }

    SoundFilePtr file(const std::string& name, const std::string& bytes)
    {
        writeFile(name, bytes);
        return SoundFile::loadSoundFile("/" + name);
    }
    static SoundFilePtr tone(int channels, int64_t frames) { return std::make_shared<ToneFile>(channels, frames); }
    // An update once the decodes asked for have run, as the poll finds them
    // when the worker pool keeps up.
    void updateStream()
    {
        m_stream->waitForDecoder();
        m_stream->update();
    }

    ALint sourceInt(ALenum what) const
    {
        ALint value = -1;
        alGetSourcei(m_stream->getSourceId(), what, &value);
        return value;
    }
    static ALint bufferInt(ALuint buffer, ALenum what)
    {
        ALint value = -1;
        alGetBufferi(buffer, what, &value);
        return value;
    }
    // The buffers of the library source's queue, in order. The library
    // names them only as they come out, so the source is stopped, emptied
    // and filled again; a later play starts from the queue's head.
    std::vector<ALuint> queuedBuffers()
    {
        const ALint queued = sourceInt(AL_BUFFERS_QUEUED);
        std::vector<ALuint> names(static_cast<size_t>(queued));
        alSourceStop(m_stream->getSourceId());
        alSourceUnqueueBuffers(m_stream->getSourceId(), queued, names.data());
        alSourceQueueBuffers(m_stream->getSourceId(), queued, names.data());
        return names;
    }

    std::unique_ptr<soundtest::Loopback> m_loopback;
    std::shared_ptr<StreamSoundSource> m_stream = nullptr;
};

TEST_F(StreamSoundSourceTest, PlayBeforeTheFileStartsWhenItArrives)
{
    m_stream = std::make_shared<StreamSoundSource>();
    EXPECT_EQ(m_stream->getKind(), SoundSource::StreamKind);
    m_stream->play();
    EXPECT_TRUE(m_stream->isPlaying());
    EXPECT_TRUE(m_stream->isWaitingFile());
    EXPECT_EQ(sourceInt(AL_BUFFERS_QUEUED), 0);
    updateStream();

    m_stream->setSoundFile(file("tone.ogg", soundkit::encodeTone(2, 44100, 44100, 440)));
    EXPECT_FALSE(m_stream->isWaitingFile());
    EXPECT_EQ(sourceInt(AL_BUFFERS_QUEUED), 2) << "a second of stereo";
    EXPECT_EQ(sourceInt(AL_SOURCE_STATE), AL_PLAYING);
    EXPECT_GT(m_loopback->render(1024), 0.1f);
}

TEST_F(StreamSoundSourceTest, StopWhileWaitingKeepsTheFileSilent)
{
    m_stream = std::make_shared<StreamSoundSource>();
    m_stream->play();
    m_stream->stop();
    EXPECT_FALSE(m_stream->isPlaying());
    m_stream->setSoundFile(tone(2, 44100));
    EXPECT_TRUE(m_stream->getSoundFile());
    EXPECT_EQ(sourceInt(AL_BUFFERS_QUEUED), 0);
}

TEST_F(StreamSoundSourceTest, AShortFileEndsAndPlaysAgainFromItsStart)
{
    m_stream = std::make_shared<StreamSoundSource>();
    m_stream->setSoundFile(tone(2, 10000));
    m_stream->play();
    EXPECT_EQ(sourceInt(AL_BUFFERS_QUEUED), 1);
    EXPECT_TRUE(m_stream->isAtEndOfFile());
    m_loopback->render(10000 + 512);
    updateStream();
    EXPECT_FALSE(m_stream->isPlaying());
    EXPECT_EQ(sourceInt(AL_BUFFERS_QUEUED), 0);

    m_stream->play();
    EXPECT_TRUE(m_stream->isPlaying());
    EXPECT_EQ(sourceInt(AL_BUFFERS_QUEUED), 1);
    EXPECT_GT(m_loopback->render(1024), 0.1f) << "from the start again";
}

TEST_F(StreamSoundSourceTest, AShortLoopFillsEveryBufferAndNeverLoopsInTheLibrary)
{
    m_stream = std::make_shared<StreamSoundSource>();
    m_stream->setSoundFile(tone(2, 10000));
    m_stream->setLooping(true);
    EXPECT_EQ(sourceInt(AL_LOOPING), AL_FALSE);
    EXPECT_TRUE(m_stream->isLooping());
    m_stream->play();
    EXPECT_FALSE(m_stream->isAtEndOfFile());
    const auto buffers = queuedBuffers();
    ASSERT_EQ(buffers.size(), 4u);
    for (const ALuint buffer : buffers)
        EXPECT_EQ(bufferInt(buffer, AL_SIZE), StreamSoundSource::BufferSize);

    // Many passes over the file later it still plays.
    m_stream->play();
    for (int i = 0; i < 12; ++i) {
        m_loopback->render(FramesPerBuffer);
        updateStream();
    }
    EXPECT_TRUE(m_stream->isPlaying());
    EXPECT_EQ(sourceInt(AL_SOURCE_STATE), AL_PLAYING);
    EXPECT_EQ(sourceInt(AL_LOOPING), AL_FALSE);
}

TEST_F(StreamSoundSourceTest, AChannelPickKeepsOneSideOfAStereoFile)
{
    // Left silent, right loud.
    for (const auto pick : { StreamSoundSource::LeftChannel, StreamSoundSource::RightChannel }) {
        SCOPED_TRACE(pick);
        m_stream = std::make_shared<StreamSoundSource>();
        m_stream->setSoundFile(std::make_shared<ToneFile>(2, 8 * FramesPerBuffer, false, true));
        m_stream->setChannelPick(pick);
        m_stream->play();
        const auto buffers = queuedBuffers();
        ASSERT_EQ(buffers.size(), 4u);
        // 204800 decoded bytes become 102400 bytes of one channel.
        EXPECT_EQ(bufferInt(buffers[0], AL_SIZE), StreamSoundSource::BufferSize);
        EXPECT_EQ(bufferInt(buffers[0], AL_CHANNELS), 1);
        m_stream->play();
        const float peak = m_loopback->render(4096);
        if (pick == StreamSoundSource::LeftChannel)
            EXPECT_LT(peak, 0.02f);
        else
            EXPECT_GT(peak, 0.1f);
        m_stream->stop();
    }

    m_stream = std::make_shared<StreamSoundSource>();
    m_stream->setSoundFile(tone(1, 3 * 44100));
    m_stream->setChannelPick(StreamSoundSource::LeftChannel);
    m_stream->play();
    const auto buffers = queuedBuffers();
    ASSERT_FALSE(buffers.empty());
    EXPECT_EQ(bufferInt(buffers[0], AL_SIZE), 2 * StreamSoundSource::BufferSize) << "mono passes unchanged";
    EXPECT_EQ(bufferInt(buffers[0], AL_CHANNELS), 1);
}

TEST_F(StreamSoundSourceTest, ALoopingStreamRestartsSilentlyAfterAnUnderrun)
{
    m_stream = std::make_shared<StreamSoundSource>();
    m_stream->setSoundFile(tone(2, 8 * FramesPerBuffer + 1000));
    m_stream->setLooping(true);
    m_stream->play();
    // Updates skipped while the whole queue plays out.
    m_loopback->render(4 * FramesPerBuffer + 256);
    ASSERT_EQ(sourceInt(AL_SOURCE_STATE), AL_STOPPED);
    LogCapture log;
    updateStream();
    EXPECT_EQ(sourceInt(AL_SOURCE_STATE), AL_PLAYING);
    EXPECT_EQ(countOf(log.text(), "audio buffer underrun"), 0u);
}

TEST_F(StreamSoundSourceTest, AStarvedStreamRefillsFirstAndRestartsWithAReportAtTheNextUpdate)
{
    m_stream = std::make_shared<StreamSoundSource>();
    m_stream->setSoundFile(tone(2, 8 * FramesPerBuffer + 1000));
    m_stream->play();
    m_loopback->render(4 * FramesPerBuffer + 256);
    ASSERT_EQ(sourceInt(AL_SOURCE_STATE), AL_STOPPED);
    {
        LogCapture log;
        updateStream();
        EXPECT_EQ(sourceInt(AL_SOURCE_STATE), AL_STOPPED);
        EXPECT_EQ(sourceInt(AL_BUFFERS_QUEUED), 4) << "refilled, not yet restarted";
        EXPECT_EQ(countOf(log.text(), "audio buffer underrun"), 0u);
    }
    LogCapture log;
    updateStream();
    EXPECT_EQ(sourceInt(AL_SOURCE_STATE), AL_PLAYING);
    EXPECT_EQ(countOf(log.text(), "audio buffer underrun"), 1u);
    EXPECT_EQ(sourceInt(AL_BUFFERS_QUEUED), 4);
    EXPECT_GT(m_loopback->render(1024), 0.1f);
}

TEST_F(StreamSoundSourceTest, AStreamPlaysItsWholeFileAcrossUpdates)
{
    m_stream = std::make_shared<StreamSoundSource>();
    m_stream->setSoundFile(tone(2, 7 * FramesPerBuffer));
    m_stream->play();
    int updates = 0;
    while (m_stream->isPlaying() && updates < 40) {
        m_loopback->render(FramesPerBuffer / 2);
        updateStream();
        ++updates;
    }
    EXPECT_FALSE(m_stream->isPlaying());
    // Seven buffers' worth at half a buffer an update, and no more.
    EXPECT_GE(updates, 14);
    EXPECT_LE(updates, 16);
}

TEST_F(StreamSoundSourceTest, PlayAgainWhileSomeBuffersAreQueuedRefillsOnlyTheFreeOnes)
{
    // Five buffers' worth: after two have played, the first is refilled with
    // the last of the file and the second finds nothing, so it stays out.
    m_stream = std::make_shared<StreamSoundSource>();
    m_stream->setSoundFile(tone(2, 5 * FramesPerBuffer));
    m_stream->play();
    m_loopback->render(2 * FramesPerBuffer + 64);
    updateStream();
    ASSERT_EQ(m_stream->getQueuedCount(), 3);
    ASSERT_EQ(sourceInt(AL_BUFFERS_QUEUED), 3);
    LogCapture log;
    m_stream->play();
    EXPECT_EQ(log.text(), "") << "a queued buffer was refilled";
    EXPECT_EQ(sourceInt(AL_BUFFERS_QUEUED), 4);
}

TEST_F(StreamSoundSourceTest, OverTheRefillBudgetOnlyAStreamAboutToRunDryRefills)
{
    m_stream = std::make_shared<StreamSoundSource>();
    m_stream->setSoundFile(tone(2, 20 * FramesPerBuffer));
    m_stream->play();
    StreamSoundSource::setRefillBudget(0);
    m_loopback->render(FramesPerBuffer + 64);
    updateStream();
    EXPECT_EQ(sourceInt(AL_BUFFERS_PROCESSED), 1) << "three still to play: it waits";
    m_loopback->render(2 * FramesPerBuffer);
    updateStream();
    EXPECT_EQ(sourceInt(AL_BUFFERS_PROCESSED), 2) << "one left to play: refilled until two are";
    EXPECT_EQ(sourceInt(AL_BUFFERS_QUEUED), 4);

    StreamSoundSource::setRefillBudget(1);
    updateStream();
    EXPECT_EQ(sourceInt(AL_BUFFERS_PROCESSED), 1) << "one refill spent";
    StreamSoundSource::setRefillBudget(-1);
    updateStream();
    EXPECT_EQ(sourceInt(AL_BUFFERS_PROCESSED), 0);
    EXPECT_EQ(sourceInt(AL_SOURCE_STATE), AL_PLAYING);
}

TEST_F(StreamSoundSourceTest, ALoopOverNothingEndsInsteadOfSpinning)
{
    m_stream = std::make_shared<StreamSoundSource>();
    // A file that opens but yields no samples: the base file reads -1.
    m_stream->setSoundFile(std::make_shared<SoundFile>(nullptr));
    m_stream->setLooping(true);
    m_stream->play();
    EXPECT_EQ(sourceInt(AL_BUFFERS_QUEUED), 0);
    updateStream();
    EXPECT_FALSE(m_stream->isPlaying());
}

TEST_F(StreamSoundSourceTest, ADestroyedStreamLeavesNoBufferInUse)
{
    m_stream = std::make_shared<StreamSoundSource>();
    m_stream->setSoundFile(tone(2, 8 * FramesPerBuffer + 1000));
    m_stream->play();
    const auto buffers = queuedBuffers();
    ASSERT_EQ(buffers.size(), 4u);
    m_stream.reset();
    for (const ALuint buffer : buffers)
        EXPECT_FALSE(alIsBuffer(buffer)) << buffer;
}

}
