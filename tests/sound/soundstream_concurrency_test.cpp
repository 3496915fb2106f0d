// Stream files open on the worker pool while the processing thread plays,
// polls, switches devices and shuts down.
#include "sound/soundtest.h"

#include "app/core/clock.h"
#include "sound/kit/oggwriter.h"
#include "sound/sources/streamsoundsource.h"

#include <string>
#include <vector>

namespace {

using soundtest::SoundTest;

class SoundStreamConcurrency : public SoundTest
{
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        writeFile("tone.ogg", soundkit::encodeTone(1, 22050, 4000, 440));
        writeFile("wave.ogg", std::string("RIFF\x24\0\0\0WAVEfmt ", 16));
        g_sounds.init();
        ASSERT_TRUE(g_sounds.isAudioEnabled());
    }
    void poll() { pollSounds(); }

    std::vector<SoundSourcePtr> playMany(int count)
    {
        std::vector<SoundSourcePtr> sources;
        for (int i = 0; i < count; ++i)
            sources.push_back(g_sounds.play(i % 3 == 0 ? "/tone" : i % 3 == 1 ? "/wave" : "/missing"));
        return sources;
    }
};

TEST_F(SoundStreamConcurrency, FilesOpenedOnThePoolReachTheirStreams)
{
    LogCapture log;
    const std::vector<SoundSourcePtr> sources = playMany(30);
    for (int i = 0; i < 2000 && g_sounds.getPendingStreamCount() > 0; ++i) {
        stdext::millisleep(1);
        poll();
    }
    ASSERT_EQ(g_sounds.getPendingStreamCount(), 0u);
    for (size_t i = 0; i < sources.size(); ++i) {
        const auto stream = std::static_pointer_cast<StreamSoundSource>(sources[i]);
        EXPECT_EQ(static_cast<bool>(stream->getSoundFile()), i % 3 == 0) << i;
        EXPECT_EQ(stream->isPlaying(), i % 3 == 0) << i;
    }
}

TEST_F(SoundStreamConcurrency, ADeviceSwitchAndTheEndWaitForFilesStillOpening)
{
    playMany(30);
    EXPECT_TRUE(g_sounds.setAudioDevice("No Output"));
    EXPECT_EQ(g_sounds.getPendingStreamCount(), 0u);
    // Held by the test past the end of the manager.
    const std::vector<SoundSourcePtr> held = playMany(30);
    g_sounds.terminate();
    EXPECT_EQ(g_sounds.getPendingStreamCount(), 0u);
    for (const auto& source : held)
        source->stop();
}

}
