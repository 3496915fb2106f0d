#include "sound/soundtest.h"

#include "app/core/clock.h"
#include "app/core/graphicalapplication.h"
#include "app/core/stats.h"
#include "app/stdext/exception.h"
#include "sound/kit/oggwriter.h"
#include "sound/sources/soundbuffer.h"
#include "sound/sources/streamsoundsource.h"

#include <memory>
#include <string>

namespace {

using soundtest::SoundTest;

class SoundPlayTest : public SoundTest
{
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        g_sounds.init();
        ASSERT_TRUE(g_sounds.isAudioEnabled());
    }
    void TearDown() override
    {
        g_app.getServices().collectScriptGarbage = {};
        SoundTest::TearDown();
    }

    void pollLater(int64_t ms = 100) { pollSounds(ms); }
    // Polls until the pending stream files have all been handed over.
    void pollUntilStreamsOpen()
    {
        for (int i = 0; i < 500 && g_sounds.getPendingStreamCount() > 0; ++i) {
            stdext::millisleep(1);
            pollLater();
        }
        ASSERT_EQ(g_sounds.getPendingStreamCount(), 0u);
    }
    void writeMono(const std::string& name, int64_t frames) { writeFile(name, soundkit::encodeTone(1, 44100, frames, 440)); }
};

TEST_F(SoundPlayTest, PreloadKeepsOnlyShortSoundsAndPlayTakesThemFromMemory)
{
    writeMono("short.ogg", 50000);  // 100000 bytes
    writeMono("long.ogg", 50001);   // 100002 bytes
    g_sounds.preload("/short");
    g_sounds.preload("/long.ogg");
    EXPECT_TRUE(g_sounds.getBuffers().contains("/short.ogg"));
    EXPECT_FALSE(g_sounds.getBuffers().contains("/long.ogg"));

    const SoundSourcePtr buffered = g_sounds.play("/short");
    ASSERT_TRUE(buffered);
    EXPECT_EQ(buffered->getKind(), SoundSource::PlainKind);
    EXPECT_EQ(buffered->getBuffer(), g_sounds.getBuffers().at("/short.ogg"));
    EXPECT_EQ(buffered->getName(), "/short.ogg");
    EXPECT_TRUE(buffered->isRelative());

    const SoundSourcePtr streamed = g_sounds.play("/long");
    ASSERT_TRUE(streamed);
    EXPECT_EQ(streamed->getKind(), SoundSource::StreamKind);
    EXPECT_EQ(g_sounds.getSources().size(), 2u);
    pollUntilStreamsOpen();
    EXPECT_TRUE(std::static_pointer_cast<StreamSoundSource>(streamed)->getSoundFile());
    EXPECT_TRUE(streamed->isPlaying());
}

TEST_F(SoundPlayTest, TheEngineGainIsUsedAsGivenAndOnlyAPositiveFadeFades)
{
    writeMono("a.ogg", 1000);
    g_sounds.preload("/a");
    // A product that came out 0 is silence, not full gain.
    const SoundSourcePtr plain = g_sounds.play("/a", 0, 0, 1);
    EXPECT_FLOAT_EQ(plain->getGain(), 0);
    EXPECT_EQ(plain->getFadeState(), SoundSource::FadeNone);

    const SoundSourcePtr faded = g_sounds.play("/a", 2, 0.5f, 1.25f);
    EXPECT_EQ(faded->getFadeState(), SoundSource::FadeIn);
    EXPECT_FLOAT_EQ(faded->getFadeGain(), 0.5f);
    EXPECT_FLOAT_EQ(faded->getGain(), 0);
    EXPECT_FLOAT_EQ(faded->getPitch(), 1.25f);

    for (const float time : { -1.0f, 0.0f })
        EXPECT_EQ(g_sounds.play("/a", time, 0.5f, 1)->getFadeState(), SoundSource::FadeNone) << time;
}

TEST_F(SoundPlayTest, NothingPlaysUnlessAudioIsOn)
{
    writeMono("a.ogg", 1000);
    g_sounds.preload("/a");
    g_sounds.disableAudio();
    EXPECT_FALSE(g_sounds.play("/a"));
    g_sounds.enableAudio();
    EXPECT_TRUE(g_sounds.play("/a"));

    // Switched on without a device: still nothing.
    g_sounds.terminate();
    g_sounds = SoundManager();
    setenv("QEN_HEADLESS", "1", 1);
    g_sounds.init();
    EXPECT_FALSE(g_sounds.play("/a"));
    EXPECT_TRUE(g_sounds.getSources().empty());
}

TEST_F(SoundPlayTest, BadPreloadsThrowAndLeaveTheCacheAlone)
{
    writeMono("a.ogg", 1000);
    g_sounds.preload("/a");
    writeFile("wave.ogg", std::string("RIFF\x24\0\0\0WAVEfmt ", 16));
    EXPECT_THROW(g_sounds.preload("/missing"), stdext::exception);
    EXPECT_THROW(g_sounds.preload("/wave"), stdext::exception);
    EXPECT_EQ(g_sounds.getBuffers().size(), 1u);
}

TEST_F(SoundPlayTest, AStreamWhoseFileFailsStopsAtALaterPoll)
{
    writeFile("wave.ogg", std::string("RIFF\x24\0\0\0WAVEfmt ", 16));
    for (const char* name : { "/missing", "/wave" }) {
        SCOPED_TRACE(name);
        LogCapture log;
        const SoundSourcePtr stream = g_sounds.play(name);
        ASSERT_TRUE(stream);
        EXPECT_TRUE(stream->isPlaying()) << "waits for its file";
        pollUntilStreamsOpen();
        EXPECT_FALSE(stream->isPlaying());
        EXPECT_TRUE(g_sounds.getSources().empty());
        g_logger.flush();
        const std::string expected = std::string(name) == "/missing" ? "unable to open file '/missing.ogg'" : "unknown sound file format /wave.ogg";
        EXPECT_NE(log.text().find(expected), std::string::npos) << log.text();
    }
}

TEST_F(SoundPlayTest, ThePollRunsAtMostEvery100Milliseconds)
{
    writeMono("a.ogg", 1000);
    g_sounds.preload("/a");
    g_sounds.play("/a")->stop();
    pollLater(100);
    EXPECT_TRUE(g_sounds.getSources().empty());

    g_sounds.play("/a")->stop();
    pollLater(50);
    EXPECT_EQ(g_sounds.getSources().size(), 1u) << "50 ms after the last poll";
    pollLater(50);
    EXPECT_TRUE(g_sounds.getSources().empty());
}

TEST_F(SoundPlayTest, ScriptsCollectAfterMoreThan25FinishedSources)
{
    int collections = 0;
    g_app.getServices().collectScriptGarbage = [&] { ++collections; };
    writeMono("a.ogg", 1000);
    g_sounds.preload("/a");
    for (int i = 0; i < 25; ++i)
        g_sounds.play("/a")->stop();
    pollLater();
    EXPECT_EQ(collections, 0);
    g_sounds.play("/a")->stop();
    pollLater();
    EXPECT_EQ(collections, 1);
    for (int i = 0; i < 25; ++i)
        g_sounds.play("/a")->stop();
    pollLater();
    EXPECT_EQ(collections, 1) << "counted from the last collection";
}

TEST_F(SoundPlayTest, APollIsTimedUnderItsRow)
{
    g_stats.clearAll();
    g_stats.resume();
    // Rows list only time that was measured: a poll on an idle machine can
    // take less than the clock's microsecond, so poll until one straddles it.
    std::string rows;
    for (int i = 0; i < 10000 && rows.empty(); ++i) {
        pollLater();
        rows = g_stats.get(1, 100, false);
    }
    g_stats.pause();
    EXPECT_NE(rows.find("PollSounds"), std::string::npos) << rows;
}

TEST_F(SoundPlayTest, ASourceDroppedByThePollLivesOnWithItsHolder)
{
    writeMono("a.ogg", 1000);
    g_sounds.preload("/a");
    const SoundSourcePtr held = g_sounds.play("/a");
    held->stop();
    pollLater();
    EXPECT_TRUE(g_sounds.getSources().empty());
    held->setGain(0.5f);
    held->play();
    EXPECT_FALSE(held->isPlaying());
}

TEST_F(SoundPlayTest, ADeviceSwitchEmptiesTheCacheAndWaitsForPendingFiles)
{
    writeMono("a.ogg", 1000);
    writeMono("b.ogg", 60000);
    g_sounds.preload("/a");
    g_sounds.play("/b");
    EXPECT_TRUE(g_sounds.setAudioDevice("No Output"));
    EXPECT_TRUE(g_sounds.getBuffers().empty());
    EXPECT_TRUE(g_sounds.getSources().empty());
    EXPECT_EQ(g_sounds.getPendingStreamCount(), 0u);
}

}
