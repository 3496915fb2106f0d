// What the mixer wrote, read back from the wave-file backend's output.
#include "sound/soundtest.h"

#include "app/core/clock.h"
#include "sound/kit/oggwriter.h"
#include "sound/sources/soundbuffer.h"
#include "sound/sources/soundfile.h"
#include "sound/sources/soundsource.h"
#include "sound/wave/wavereader.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace {

using soundtest::SoundTest;

class WaveOutputTest : public SoundTest
{
protected:
    void SetUp() override
    {
        const char* drivers = std::getenv("ALSOFT_DRIVERS");
        if (!drivers || std::strcmp(drivers, "wave") != 0)
            GTEST_SKIP() << "needs ALSOFT_DRIVERS=wave (the CTest entry sets it)";
        SoundTest::SetUp();
        std::remove(QEN_SOUND_WAVE_FILE);
    }

    // Waits, bounded, until the source has played out.
    static void waitUntilDone(SoundSource& source)
    {
        for (int waited = 0; source.isPlaying() && waited < 5000; waited += 10)
            stdext::millisleep(10);
        ASSERT_FALSE(source.isPlaying());
    }
};

TEST_F(WaveOutputTest, AOneSecondToneIsMixedAsOneSecondAt440Hz)
{
    writeFile("tone.ogg", soundkit::encodeTone(1, 44100, 44100, 440));
    g_sounds.init();
    ASSERT_TRUE(g_sounds.isAudioEnabled());
    {
        const SoundFilePtr file = SoundFile::loadSoundFile("/tone.ogg");
        ASSERT_TRUE(file);
        auto buffer = std::make_shared<SoundBuffer>();
        ASSERT_TRUE(buffer->fillBuffer(file));
        SoundSource source;
        source.setRelative(true);
        source.setBuffer(buffer);
        source.play();
        waitUntilDone(source);
    }
    // Closing the device completes the file's header.
    g_sounds.terminate();

    const soundtest::WaveData wave = soundtest::readWave(QEN_SOUND_WAVE_FILE);
    ASSERT_GT(wave.rate, 0);
    const auto& samples = wave.firstChannel;
    size_t first = samples.size(), last = 0;
    for (size_t i = 0; i < samples.size(); ++i)
        if (std::fabs(samples[i]) > 0.05f) {
            first = std::min(first, i);
            last = i;
        }
    ASSERT_LT(first, last) << "nothing audible was written";
    const double seconds = static_cast<double>(last - first + 1) / wave.rate;
    EXPECT_NEAR(seconds, 1.0, 0.05);

    int crossings = 0;
    for (size_t i = first + 1; i <= last; ++i)
        if ((samples[i - 1] < 0) != (samples[i] < 0))
            ++crossings;
    EXPECT_NEAR(crossings / 2.0 / seconds, 440.0, 5.0);
}

TEST_F(WaveOutputTest, AShortLoopingStreamPlaysWithoutAGap)
{
    // 100 periods of 441 Hz: shorter than one stream buffer, and its end
    // meets its start.
    writeFile("loop.ogg", soundkit::encodeTone(2, 44100, 10000, 441));
    g_sounds.init();
    ASSERT_TRUE(g_sounds.isAudioEnabled());
    const SoundSourcePtr source = g_sounds.play("/loop");
    ASSERT_TRUE(source);
    ASSERT_EQ(source->getKind(), SoundSource::StreamKind);
    source->setLooping(true);
    const int64_t start = stdext::millis();
    while (stdext::millis() - start < 3000) {
        g_clock.update();
        g_sounds.poll();
        stdext::millisleep(10);
    }
    EXPECT_TRUE(source->isPlaying());
    g_sounds.terminate();

    const soundtest::WaveData wave = soundtest::readWave(QEN_SOUND_WAVE_FILE);
    const auto& samples = wave.firstChannel;
    size_t first = 0;
    while (first < samples.size() && std::fabs(samples[first]) < 0.02f)
        ++first;
    // The stream starts once its file has opened and stops when the device
    // closes: between those, 2.5 s at least, with no stretch of silence.
    const size_t end = std::min(samples.size(), first + static_cast<size_t>(2.5 * wave.rate));
    ASSERT_GT(end - first, static_cast<size_t>(2.4 * wave.rate)) << "too little was written";
    size_t longestQuiet = 0, quiet = 0;
    for (size_t i = first; i < end; ++i) {
        quiet = std::fabs(samples[i]) < 0.02f ? quiet + 1 : 0;
        longestQuiet = std::max(longestQuiet, quiet);
    }
    EXPECT_LT(longestQuiet, 32u) << "a gap of " << longestQuiet << " samples";
}

}
