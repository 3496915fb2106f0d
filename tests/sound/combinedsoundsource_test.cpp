#include "sound/soundtest.h"

#include "sound/sources/combinedsoundsource.h"
#include "sound/sources/soundbuffer.h"
#include "sound/sources/soundeffect.h"

#include <AL/al.h>

#include <memory>
#include <vector>

namespace {

using soundtest::g_fadeNow;
using soundtest::SoundTest;

// A member whose answers the test sets and whose questions it counts.
class ProbeSource : public SoundSource
{
public:
    bool isPlaying() override
    {
        ++asked;
        return playing;
    }
    bool isActive() override
    {
        ++asked;
        return playing;
    }
    bool playing{ false };
    int asked{ 0 };
};

class CombinedSoundSourceTest : public SoundTest
{
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        g_sounds.init();
    }
};

TEST_F(CombinedSoundSourceTest, WithoutMembersItOnlyStoresWhatItIsGiven)
{
    CombinedSoundSource combined;
    EXPECT_EQ(combined.getSourceId(), 0u);
    EXPECT_EQ(combined.getKind(), SoundSource::CombinedKind);
    EXPECT_FALSE(combined.isPlaying());
    EXPECT_FALSE(combined.isActive());
    combined.play();
    combined.setGain(0.3f);
    combined.setLooping(true);
    combined.setPosition({ 1, 2 });
    combined.stop();
    EXPECT_FLOAT_EQ(combined.getGain(), 0.3f);
    EXPECT_TRUE(combined.isLooping());
    EXPECT_EQ(combined.getPosition(), Point(1, 2));
}

TEST_F(CombinedSoundSourceTest, ItPlaysWhileAnyMemberDoesAskingInOrder)
{
    CombinedSoundSource combined;
    auto first = std::make_shared<ProbeSource>();
    auto second = std::make_shared<ProbeSource>();
    combined.addSource(first);
    combined.addSource(second);

    second->playing = true;
    EXPECT_TRUE(combined.isPlaying());
    EXPECT_EQ(first->asked, 1);
    EXPECT_EQ(second->asked, 1);

    first->playing = true;
    EXPECT_TRUE(combined.isActive());
    EXPECT_EQ(second->asked, 1) << "the first answer was enough";
}

TEST_F(CombinedSoundSourceTest, SettersReachEveryMember)
{
    CombinedSoundSource combined;
    std::vector<std::shared_ptr<SoundSource>> members = { std::make_shared<SoundSource>(), std::make_shared<SoundSource>() };
    for (const auto& member : members)
        combined.addSource(member);
    const SoundEffectPtr effect = g_sounds.createSoundEffect();
    combined.setGain(0.5f);
    combined.setPitch(1.5f);
    combined.setRelative(true);
    combined.setVelocity({ 3, 4 });
    combined.setReferenceDistance(32);
    combined.setRolloff(2);
    combined.setEffect(effect);
    EXPECT_FLOAT_EQ(combined.getGain(), 0.5f);
    for (const auto& member : members) {
        EXPECT_FLOAT_EQ(member->getGain(), 0.5f);
        EXPECT_FLOAT_EQ(member->getPitch(), 1.5f);
        EXPECT_TRUE(member->isRelative());
        EXPECT_EQ(member->getVelocity(), Point(3, 4));
        EXPECT_FLOAT_EQ(member->getReferenceDistance(), 32);
        float rolloff = 0;
        alGetSourcef(member->getSourceId(), AL_ROLLOFF_FACTOR, &rolloff);
        EXPECT_FLOAT_EQ(rolloff, 2);
        EXPECT_EQ(member->getEffectSlot(), effect->getSlotId());
    }
    combined.removeEffect();
    for (const auto& member : members)
        EXPECT_EQ(member->getEffectSlot(), 0u);
}

TEST_F(CombinedSoundSourceTest, AFadeOutEndsEveryMemberAndSoTheCombinedSource)
{
    auto buffer = std::make_shared<SoundBuffer>();
    const std::vector<short> silence(4410);
    ASSERT_TRUE(buffer->fillBuffer(AL_FORMAT_MONO16, silence.data(), 8820, 44100));
    CombinedSoundSource combined;
    for (int i = 0; i < 2; ++i) {
        auto member = std::make_shared<SoundSource>();
        member->setBuffer(buffer);
        member->setLooping(true);
        member->setGain(0.4f + 0.2f * i);
        combined.addSource(member);
    }
    combined.play();
    ASSERT_TRUE(combined.isPlaying());
    combined.setFading(SoundSource::FadeOut, 1);
    EXPECT_EQ(combined.getFadeState(), SoundSource::FadeNone) << "its own fade fields stay";
    g_fadeNow = 0.5f;
    combined.update();
    EXPECT_NEAR(combined.getSources()[0]->getGain(), 0.2f, 1e-4);
    EXPECT_NEAR(combined.getSources()[1]->getGain(), 0.3f, 1e-4);
    g_fadeNow = 1.0f;
    combined.update();
    EXPECT_FALSE(combined.isPlaying());
}

TEST_F(CombinedSoundSourceTest, ItsEndLeavesMembersHeldElsewherePlaying)
{
    auto buffer = std::make_shared<SoundBuffer>();
    const std::vector<short> silence(4410);
    ASSERT_TRUE(buffer->fillBuffer(AL_FORMAT_MONO16, silence.data(), 8820, 44100));
    auto member = std::make_shared<SoundSource>();
    member->setBuffer(buffer);
    member->setLooping(true);
    {
        CombinedSoundSource combined;
        combined.addSource(member);
        combined.play();
    }
    EXPECT_TRUE(member->isPlaying());
    EXPECT_EQ(member.use_count(), 1);
}

}
