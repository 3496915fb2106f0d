#include "sound/soundtest.h"

#include "sound/sources/soundbuffer.h"
#include "sound/sources/soundeffect.h"
#include "sound/sources/soundsource.h"

#include <AL/al.h>
#include <AL/efx.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using soundtest::g_fadeNow;
using soundtest::SoundTest;

class SoundSourceTest : public SoundTest
{
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        g_sounds.init();
        ASSERT_TRUE(g_sounds.isAudioEnabled());
    }

    static float libraryGain(const SoundSource& source)
    {
        float gain = -1;
        alGetSourcef(source.getSourceId(), AL_GAIN, &gain);
        return gain;
    }
};

TEST_F(SoundSourceTest, ANewSourceHasItsDefaultsAndCountsAsPlaying)
{
    SoundSource source;
    ASSERT_NE(source.getSourceId(), 0u);
    EXPECT_FLOAT_EQ(source.getReferenceDistance(), 128.0f);
    EXPECT_FLOAT_EQ(source.getGain(), 1.0f);
    EXPECT_EQ(source.getFadeState(), SoundSource::FadeNone);
    EXPECT_EQ(source.getKind(), SoundSource::PlainKind);
    EXPECT_TRUE(source.isPlaying()) << "initial is not stopped";
}

TEST_F(SoundSourceTest, AFadeInRampsToItsGainAndEndsThere)
{
    SoundSource source;
    source.setGain(0.8f);
    source.setFading(SoundSource::FadeIn, 2.0f);
    EXPECT_FLOAT_EQ(source.getGain(), 0);
    EXPECT_FLOAT_EQ(source.getFadeGain(), 0.8f);

    // Poll steps of 100 ms; the last step before the end is short of 0.8.
    for (int step = 1; step < 20; ++step) {
        g_fadeNow = step * 0.1f;
        source.update();
        EXPECT_NEAR(source.getGain(), 0.8f * step / 20, 1e-4) << step;
    }
    EXPECT_EQ(source.getFadeState(), SoundSource::FadeIn);
    g_fadeNow = 2.05f;
    source.update();
    EXPECT_EQ(source.getFadeState(), SoundSource::FadeNone);
    EXPECT_FLOAT_EQ(source.getGain(), 0.8f);
    EXPECT_FLOAT_EQ(libraryGain(source), 0.8f);
}

TEST_F(SoundSourceTest, AShortFadeInIsNotLeftSilent)
{
    // Shorter than one poll step: the only update already ends it.
    SoundSource source;
    source.setGain(0.6f);
    source.setFading(SoundSource::FadeIn, 0.05f);
    g_fadeNow = 0.1f;
    source.update();
    EXPECT_EQ(source.getFadeState(), SoundSource::FadeNone);
    EXPECT_FLOAT_EQ(source.getGain(), 0.6f);
}

TEST_F(SoundSourceTest, AFadeOutLowersThenRestoresTheGainAndStops)
{
    SoundSource source;
    auto buffer = std::make_shared<SoundBuffer>();
    const std::vector<short> silence(4410);
    ASSERT_TRUE(buffer->fillBuffer(AL_FORMAT_MONO16, silence.data(), static_cast<int>(silence.size() * 2), 44100));
    source.setBuffer(buffer);
    source.setLooping(true);
    source.play();
    source.setGain(0.5f);
    g_fadeNow = 10;
    source.setFading(SoundSource::FadeOut, 1.0f);
    g_fadeNow = 10.25f;
    source.update();
    EXPECT_NEAR(source.getGain(), 0.375f, 1e-4);
    EXPECT_TRUE(source.isPlaying());
    g_fadeNow = 11.0f;
    source.update();
    EXPECT_EQ(source.getFadeState(), SoundSource::FadeNone);
    EXPECT_FLOAT_EQ(source.getGain(), 0.5f);
    EXPECT_FALSE(source.isPlaying());
    EXPECT_FALSE(source.getBuffer());
}

TEST_F(SoundSourceTest, TurningAFadeAroundKeepsItsPlace)
{
    SoundSource source;
    source.setGain(1.0f);
    g_fadeNow = 100;
    source.setFading(SoundSource::FadeIn, 4.0f);
    g_fadeNow = 101;
    source.update();
    ASSERT_NEAR(source.getGain(), 0.25f, 1e-4);
    // d = 0.25: the fade-out begins 0.75 of its length in the past.
    source.setFading(SoundSource::FadeOut, 4.0f);
    EXPECT_FLOAT_EQ(source.getFadeStartTime(), 101 - 0.75f * 4);
    EXPECT_NEAR(source.getFadeGain(), 0.25f, 1e-4);

    // And back while that fade-out is half through: a running fade-out
    // puts the new start d of its length in the past.
    g_fadeNow = 100;
    source.setFading(SoundSource::FadeIn, 2.0f);
    EXPECT_FLOAT_EQ(source.getFadeStartTime(), 100 - 0.5f * 2);
}

TEST_F(SoundSourceTest, FadesOfNoLengthEndAtTheNextUpdate)
{
    for (const float time : { 0.0f, -1.0f }) {
        SCOPED_TRACE(time);
        SoundSource in;
        in.setGain(0.7f);
        in.setFading(SoundSource::FadeIn, time);
        // A second call while the empty fade is recorded must not divide.
        in.setFading(SoundSource::FadeIn, time);
        EXPECT_TRUE(std::isfinite(in.getFadeStartTime()));
        in.update();
        EXPECT_EQ(in.getFadeState(), SoundSource::FadeNone);
        EXPECT_TRUE(std::isfinite(in.getGain()));

        SoundSource out;
        out.setGain(0.7f);
        out.setFading(SoundSource::FadeOut, time);
        out.update();
        EXPECT_EQ(out.getFadeState(), SoundSource::FadeNone);
        EXPECT_FLOAT_EQ(out.getGain(), 0.7f);
    }
}

TEST_F(SoundSourceTest, FadeNoneEndsARunningFadeWhereItIs)
{
    SoundSource source;
    source.setFading(SoundSource::FadeIn, 1.0f);
    g_fadeNow = 0.5f;
    source.update();
    source.setFading(SoundSource::FadeNone, 0);
    g_fadeNow = 5;
    source.update();
    EXPECT_NEAR(source.getGain(), 0.5f, 1e-4);
}

TEST_F(SoundSourceTest, PlaceAndVelocityReachTheLibraryAtHeightZero)
{
    SoundSource source;
    source.setPosition({ 10, -3 });
    source.setVelocity({ -4, 6 });
    float x, y, z;
    alGetSource3f(source.getSourceId(), AL_POSITION, &x, &y, &z);
    EXPECT_EQ(std::vector<float>({ x, y, z }), std::vector<float>({ 10, -3, 0 }));
    alGetSource3f(source.getSourceId(), AL_VELOCITY, &x, &y, &z);
    EXPECT_EQ(std::vector<float>({ x, y, z }), std::vector<float>({ -4, 6, 0 }));
    EXPECT_EQ(source.getPosition(), Point(10, -3));

    source.setLooping(true);
    source.setRelative(true);
    source.setPitch(1.5f);
    ALint looping = 0, relative = 0;
    float pitch = 0;
    alGetSourcei(source.getSourceId(), AL_LOOPING, &looping);
    alGetSourcei(source.getSourceId(), AL_SOURCE_RELATIVE, &relative);
    alGetSourcef(source.getSourceId(), AL_PITCH, &pitch);
    EXPECT_EQ(looping, AL_TRUE);
    EXPECT_EQ(relative, AL_TRUE);
    EXPECT_FLOAT_EQ(pitch, 1.5f);
}

TEST_F(SoundSourceTest, StopDetachesAndReleasesTheBuffer)
{
    SoundSource source;
    auto buffer = std::make_shared<SoundBuffer>();
    const std::vector<short> silence(441);
    ASSERT_TRUE(buffer->fillBuffer(AL_FORMAT_MONO16, silence.data(), 882, 44100));
    source.setBuffer(buffer);
    EXPECT_EQ(buffer.use_count(), 2);
    source.stop();
    EXPECT_EQ(buffer.use_count(), 1);
    ALint attached = -1;
    alGetSourcei(source.getSourceId(), AL_BUFFER, &attached);
    EXPECT_EQ(attached, 0);
    source.play();
    EXPECT_FALSE(source.isPlaying()) << "nothing left to play";
}

TEST_F(SoundSourceTest, AnEffectSendIsRoutedAndReplacedOnlyByAnEffect)
{
    const SoundEffectPtr effect = g_sounds.createSoundEffect();
    ASSERT_NE(effect->getSlotId(), 0u);
    LogCapture log;
    SoundSource source;
    source.setEffect(nullptr);
    EXPECT_EQ(source.getEffectSlot(), 0u);
    source.setEffect(effect);
    EXPECT_EQ(source.getEffectSlot(), effect->getSlotId());
    source.setEffect(nullptr);
    EXPECT_EQ(source.getEffectSlot(), effect->getSlotId()) << "an empty effect changes nothing";
    source.removeEffect();
    EXPECT_EQ(source.getEffectSlot(), 0u);
    source.removeEffect();
    EXPECT_EQ(log.text(), "");
}

TEST_F(SoundSourceTest, ADestroyedSourceTakesItsSendOffFirst)
{
    // The library refuses to delete a slot that a source still sends to:
    // the slot goes cleanly only when the source has taken its send off.
    {
        LogCapture log;
        auto source = std::make_unique<SoundSource>();
        {
            const SoundEffectPtr effect = g_sounds.createSoundEffect();
            source->setEffect(effect);
        }
        EXPECT_NE(log.text().find("Error while deleting sound aux effect slot: "), std::string::npos) << log.text();
    }
    LogCapture log;
    {
        const SoundEffectPtr effect = g_sounds.createSoundEffect();
        auto source = std::make_unique<SoundSource>();
        source->setEffect(effect);
        source.reset();
    }
    EXPECT_EQ(log.text().find("Error"), std::string::npos) << log.text();
}

TEST_F(SoundSourceTest, SourcesWithoutALibrarySourceNeverCountAsPlaying)
{
    g_sounds.terminate();
    setenv("QEN_HEADLESS", "1", 1);
    g_sounds = SoundManager();
    g_sounds.init();
    std::vector<std::shared_ptr<SoundSource>> sources;
    for (int i = 0; i < 1000; ++i)
        sources.push_back(std::make_shared<SoundSource>());
    for (const auto& source : sources) {
        ASSERT_EQ(source->getSourceId(), 0u);
        source->play();
        ASSERT_FALSE(source->isPlaying());
    }
}

}
