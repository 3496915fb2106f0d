// Streams decode ahead on the worker pool while the processing thread
// changes their settings, rewinds, stops and destroys them.
#include "sound/soundtest.h"

#include "app/core/clock.h"
#include "sound/kit/oggwriter.h"
#include "sound/sources/soundfile.h"
#include "sound/sources/streamdecoder.h"
#include "sound/sources/streamsoundsource.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using soundtest::SoundTest;

// Each stereo frame holds its own index on the left and its complement on
// the right, so any sample tells where in the file it came from.
int16_t leftOf(int64_t frame) { return static_cast<int16_t>(frame & 0x7fff); }
int16_t rightOf(int64_t frame) { return static_cast<int16_t>(~frame & 0x7fff); }

class CountingFile : public SoundFile
{
public:
    CountingFile(int64_t frames, std::shared_ptr<std::atomic<bool>> released = nullptr)
        : SoundFile(nullptr), m_frames(frames), m_released(std::move(released))
    {
        m_channels = 2;
        m_rate = 44100;
        m_bps = 16;
        m_size = static_cast<int>(frames * 4);
    }
    ~CountingFile() override
    {
        if (m_released)
            *m_released = true;
    }
    int read(void* buffer, int bytes) override
    {
        auto* out = static_cast<int16_t*>(buffer);
        const int64_t frames = std::min<int64_t>(bytes / 4, m_frames - m_position);
        for (int64_t f = 0; f < frames; ++f, ++m_position) {
            *out++ = leftOf(m_position);
            *out++ = rightOf(m_position);
        }
        return static_cast<int>(frames * 4);
    }
    void reset() override { m_position = 0; }
    int64_t tell() override { return m_position; }
    void seek(int64_t position) override { m_position = position; }

private:
    int64_t m_frames;
    int64_t m_position{ 0 };
    std::shared_ptr<std::atomic<bool>> m_released;
};

// What one refill reads when it decodes on the spot, frame by frame.
struct ChunkModel
{
    int64_t frames;
    int64_t position{ 0 };

    std::vector<int16_t> next(bool looping, int32_t pick, bool& end)
    {
        const int64_t limit = (pick == 0 ? StreamDecoder::ChunkSize : 2 * StreamDecoder::ChunkSize) / 4;
        std::vector<int16_t> out;
        int64_t filled = 0;
        bool rewound = false;
        end = false;
        while (filled < limit) {
            const int64_t got = std::min(limit - filled, frames - position);
            for (int64_t f = 0; f < got; ++f, ++position) {
                if (pick != 2)
                    out.push_back(leftOf(position));
                if (pick != 1)
                    out.push_back(rightOf(position));
            }
            filled += got;
            if (filled >= limit)
                break;
            if (looping && !(rewound && got == 0)) {
                position = 0;
                rewound = true;
                continue;
            }
            end = true;
            break;
        }
        return out;
    }
};

class StreamConcurrency : public SoundTest
{
};

TEST_F(StreamConcurrency, ChunksFollowTheFileWhileLoopingAndPickChangeUnderTheWorkers)
{
    // 3.3 chunks: every few chunks meet the end of the file.
    const int64_t frames = StreamDecoder::ChunkSize / 4 * 33 / 10;
    for (const unsigned seed : { 1u, 2u, 3u, 4u }) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        auto decoder = std::make_shared<StreamDecoder>();
        decoder->setFile(std::make_shared<CountingFile>(frames));
        ChunkModel model{ frames };
        bool looping = false;
        int32_t pick = 0;
        for (int step = 0; step < 120; ++step) {
            const unsigned roll = random() % 8;
            if (roll == 0) {
                looping = !looping;
                decoder->setLooping(looping);
            } else if (roll == 1) {
                pick = static_cast<int32_t>(random() % 3);
                decoder->setPick(pick);
            }
            // Taken as the worker leaves it, or decoded here when it lags.
            const StreamDecoder::Chunk* chunk = decoder->front();
            if (!chunk && random() % 2 == 0) {
                decoder->waitIdle();
                chunk = decoder->front();
            }
            if (!chunk) {
                decoder->decodeNow();
                chunk = decoder->front();
            }
            ASSERT_NE(chunk, nullptr) << step;
            bool end = false;
            const std::vector<int16_t> expected = model.next(looping, pick, end);
            ASSERT_EQ(chunk->end, end) << step;
            ASSERT_EQ(chunk->size, static_cast<int>(expected.size() * 2)) << step;
            // An empty chunk at the end has no data to compare (and memcmp takes no null pointer).
            if (!expected.empty()) {
                ASSERT_EQ(std::memcmp(chunk->data.data(), expected.data(), expected.size() * 2), 0) << step;
            }
            decoder->pop();
            if (end) {
                ASSERT_TRUE(decoder->isEnded());
                decoder->rewind();
                model.position = 0;
            }
        }
        decoder->cancel();
        decoder->waitIdle();
    }
}

TEST_F(StreamConcurrency, ADestroyedStreamLetsItsFileGoOnceTheDecodeReturns)
{
    g_sounds.init();
    ASSERT_TRUE(g_sounds.isAudioEnabled());
    std::vector<std::shared_ptr<std::atomic<bool>>> released;
    std::vector<StreamDecoderPtr> decoders;
    for (int i = 0; i < 40; ++i) {
        released.push_back(std::make_shared<std::atomic<bool>>(false));
        auto stream = std::make_shared<StreamSoundSource>();
        stream->setSoundFile(std::make_shared<CountingFile>(44100 * 60, released.back()));
        if (i % 2 == 0)
            stream->play();
        if (i % 3 == 0)
            stream->setLooping(true);
        if (i % 4 == 0)
            stream->stop();
        decoders.push_back(stream->getDecoder());
        // Destroyed while its decode may still run.
    }
    for (size_t i = 0; i < decoders.size(); ++i) {
        decoders[i]->waitIdle();
        EXPECT_EQ(decoders[i]->front(), nullptr) << i;
    }
    decoders.clear();
    for (size_t i = 0; i < released.size(); ++i)
        EXPECT_TRUE(*released[i]) << "the stream's end lets its file go: " << i;
}

// Reads wait at a gate that the test opens, and note the threads they ran on.
class GatedFile : public CountingFile
{
public:
    using CountingFile::CountingFile;
    int read(void* buffer, int bytes) override
    {
        {
            std::unique_lock lock(m_mutex);
            m_opened.wait_for(lock, std::chrono::seconds(3), [this] { return m_open; });
            if (std::this_thread::get_id() == m_testThread)
                m_readOnTestThread = true;
        }
        return CountingFile::read(buffer, bytes);
    }
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_opened.notify_all();
    }
    bool readOnTestThread()
    {
        std::lock_guard lock(m_mutex);
        return m_readOnTestThread;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_open{ false };
    bool m_readOnTestThread{ false };
    const std::thread::id m_testThread{ std::this_thread::get_id() };
};

TEST_F(StreamConcurrency, TheHandOverAndTheUpdatesNeverWaitForADecode)
{
    g_sounds.init();
    ASSERT_TRUE(g_sounds.isAudioEnabled());
    const auto file = std::make_shared<GatedFile>(44100 * 20);
    auto stream = std::make_shared<StreamSoundSource>();
    stream->play();
    stream->receiveSoundFile(file);
    ALint queued = -1;
    alGetSourcei(stream->getSourceId(), AL_BUFFERS_QUEUED, &queued);
    EXPECT_EQ(queued, 0);
    EXPECT_TRUE(stream->isPlaying());
    stream->update();
    alGetSourcei(stream->getSourceId(), AL_BUFFERS_QUEUED, &queued);
    EXPECT_EQ(queued, 0) << "nothing decoded yet";

    file->open();
    stream->waitForDecoder();
    stream->update();
    alGetSourcei(stream->getSourceId(), AL_BUFFERS_QUEUED, &queued);
    EXPECT_EQ(queued, StreamSoundSource::BufferCount);
    ALint state = 0;
    alGetSourcei(stream->getSourceId(), AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_PLAYING);
    EXPECT_FALSE(file->readOnTestThread());
    stream->stop();
}

class StreamPlayConcurrency : public SoundTest
{
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        soundkit::VorbisRecipe recipe;
        recipe.channels = 2;
        recipe.frames = 44100 * 3;
        recipe.sample = [](int64_t frame, int channel) { return static_cast<float>((frame * (channel + 3)) % 200) / 400.0f - 0.25f; };
        const std::string music = soundkit::encodeVorbis(recipe);
        writeFile("music.ogg", music);
        // Cut inside its audio: decoding stops early where the pages end.
        writeFile("cut.ogg", music.substr(0, music.size() / 3));
        g_sounds.init();
        ASSERT_TRUE(g_sounds.isAudioEnabled());
    }
};

TEST_F(StreamPlayConcurrency, StopRewindLoopAndDestroyWhileDecodesRun)
{
    std::mt19937 random(7);
    std::vector<SoundSourcePtr> held;
    for (int i = 0; i < 24; ++i) {
        held.push_back(g_sounds.play(i % 4 == 3 ? "/cut" : "/music"));
        ASSERT_TRUE(held.back());
        held.back()->setLooping(i % 2 == 0);
    }
    for (int round = 0; round < 120; ++round) {
        auto& source = held[random() % held.size()];
        auto* stream = static_cast<StreamSoundSource*>(source.get());
        switch (random() % 6) {
        case 0: source->stop(); break;
        case 1: source->play(); break;
        case 2: source->setLooping(!source->isLooping()); break;
        case 3: stream->setChannelPick(static_cast<StreamSoundSource::ChannelPick>(random() % 3)); break;
        case 4:
            // Dropped: the manager's list may still hold it until it stops.
            source->stop();
            source = g_sounds.play(random() % 2 ? "/music" : "/cut");
            ASSERT_TRUE(source);
            break;
        default: break;
        }
        if (round % 3 == 0)
            pollSounds();
    }
    for (const auto& source : held)
        source->stop();
    pollSounds();
    EXPECT_TRUE(g_sounds.getSources().empty());
    held.clear();
    g_sounds.terminate();
}

TEST_F(StreamPlayConcurrency, StreamsPollingInRealTimeKeepPlaying)
{
    LogCapture log;
    std::vector<SoundSourcePtr> held;
    for (int i = 0; i < 20; ++i) {
        held.push_back(g_sounds.play("/music"));
        held.back()->setLooping(true);
    }
    // Real time runs between polls so that the null device drains buffers.
    g_clock.pinForTesting(-1);
    for (int i = 0; i < 40; ++i) {
        stdext::millisleep(50);
        g_clock.update();
        g_sounds.poll();
    }
    EXPECT_EQ(g_sounds.getSources().size(), 20u);
    for (const auto& source : held) {
        EXPECT_TRUE(source->isPlaying());
        EXPECT_FALSE(static_cast<StreamSoundSource*>(source.get())->isAtEndOfFile());
    }
    for (const auto& source : held)
        source->stop();
}

}
