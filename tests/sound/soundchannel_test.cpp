#include "sound/soundtest.h"

#include "app/core/clock.h"
#include "sound/kit/oggwriter.h"
#include "sound/manager/soundchannel.h"
#include "sound/manager/soundgamehooks.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

using soundtest::SoundTest;

class SoundChannelTest : public SoundTest
{
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        g_sounds.init();
        ASSERT_TRUE(g_sounds.isAudioEnabled());
        // Long enough to play through a test, short enough to preload.
        const std::string tone = soundkit::encodeTone(1, 44100, 40000, 440);
        for (const char* name : { "a.ogg", "b.ogg", "c.ogg" }) {
            writeFile(name, tone);
            g_sounds.preload(std::string("/") + name);
        }
    }
    void poll() { pollSounds(); }
    // Ends the channel's current sound as if it had played out, then polls.
    std::string nextOf(const SoundChannelPtr& channel)
    {
        if (channel->getCurrentSource())
            channel->getCurrentSource()->stop();
        poll();
        return channel->getCurrentSource() ? channel->getCurrentSource()->getName() : std::string();
    }
};

TEST_F(SoundChannelTest, OneQueuedFileStartsAtTheNextPollWithItsFadeAndRepeats)
{
    const SoundChannelPtr music = g_sounds.getChannel(1);
    EXPECT_EQ(g_sounds.getChannel(1), music);
    music->enqueue("/a", 3);
    EXPECT_FALSE(music->getCurrentSource());
    poll();
    const SoundSourcePtr first = music->getCurrentSource();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->getName(), "/a.ogg");
    EXPECT_EQ(first->getChannel(), 1);
    EXPECT_EQ(first->getFadeState(), SoundSource::FadeIn);
    EXPECT_FLOAT_EQ(first->getFadeTime(), 3);
    poll();
    EXPECT_EQ(music->getCurrentSource(), first) << "still playing";

    EXPECT_EQ(nextOf(music), "/a.ogg");
    EXPECT_NE(music->getCurrentSource(), first);
}

TEST_F(SoundChannelTest, QueuedFilesPlayOncePerPassInARotation)
{
    const SoundChannelPtr channel = g_sounds.getChannel(4);
    for (const char* name : { "/a", "/b", "/c" })
        channel->enqueue(name);
    std::vector<std::string> played;
    for (int i = 0; i < 6; ++i)
        played.push_back(nextOf(channel));
    const std::set<std::string> firstPass(played.begin(), played.begin() + 3);
    EXPECT_EQ(firstPass, (std::set<std::string>{ "/a.ogg", "/b.ogg", "/c.ogg" }));
    EXPECT_TRUE(std::equal(played.begin(), played.begin() + 3, played.begin() + 3)) << "the second pass repeats the first";
}

TEST_F(SoundChannelTest, StopEndsAtOnceOrLetsTheCurrentSoundFade)
{
    const SoundChannelPtr channel = g_sounds.getChannel(5);
    SoundSourcePtr current = channel->play("/a");
    channel->enqueue("/b");
    channel->stop();
    EXPECT_FALSE(current->isPlaying());
    EXPECT_FALSE(channel->getCurrentSource());
    EXPECT_TRUE(channel->getQueue().empty());

    current = channel->play("/a");
    // Another sound of the channel, started by other code.
    const SoundSourcePtr other = g_sounds.play("/b");
    other->setChannel(5);
    channel->stop(2);
    EXPECT_EQ(channel->getCurrentSource(), current);
    EXPECT_EQ(current->getFadeState(), SoundSource::FadeOut);
    EXPECT_TRUE(current->isPlaying());
    EXPECT_FALSE(other->isPlaying());
}

TEST_F(SoundChannelTest, PlayReplacesTheCurrentSoundAndAnOffChannelPlaysNothing)
{
    const SoundChannelPtr channel = g_sounds.getChannel(6);
    const SoundSourcePtr first = channel->play("/a");
    const SoundSourcePtr second = channel->play("/b");
    EXPECT_FALSE(first->isPlaying());
    EXPECT_EQ(channel->getCurrentSource(), second);

    channel->disable();
    EXPECT_FALSE(second->isPlaying());
    EXPECT_FALSE(channel->play("/a"));
    EXPECT_FALSE(channel->isEnabled());
}

TEST_F(SoundChannelTest, TheChannelGainScalesWhatItPlays)
{
    const SoundChannelPtr channel = g_sounds.getChannel(7);
    channel->setGain(0.5f);
    EXPECT_FLOAT_EQ(channel->play("/a", 0, 0)->getGain(), 0.5f) << "a gain left out is 1.0";
    EXPECT_FLOAT_EQ(channel->play("/a", 0, 0.5f)->getGain(), 0.25f);
    channel->setGain(0.8f);
    EXPECT_FLOAT_EQ(channel->getCurrentSource()->getGain(), 0.8f) << "changed at once";

    channel->setGain(0);
    EXPECT_FLOAT_EQ(channel->play("/a")->getGain(), 0) << "a channel at gain 0 is silent";
}

TEST_F(SoundChannelTest, AChannelKeepsItsFullIdOnItsSources)
{
    const SoundChannelPtr high = g_sounds.getChannel(257);
    const SoundChannelPtr low = g_sounds.getChannel(1);
    const SoundSourcePtr highSound = high->play("/a");
    EXPECT_EQ(highSound->getChannel(), 257);
    low->stop();
    low->setEnabled(false);
    EXPECT_TRUE(highSound->isPlaying()) << "channel 257 is not channel 1";
    g_sounds.stopAllExcept(1);
    EXPECT_FALSE(highSound->isPlaying());

    const SoundSourcePtr again = high->play("/a");
    high->stop();
    EXPECT_FALSE(again->isPlaying());
}

TEST_F(SoundChannelTest, AnEntryThatFailsToOpenIsSkipped)
{
    const SoundChannelPtr channel = g_sounds.getChannel(8);
    channel->enqueue("/missing");
    channel->enqueue("/a");
    bool heard = false;
    for (int i = 0; i < 400 && !heard; ++i) {
        stdext::millisleep(1);
        poll();
        heard = channel->getCurrentSource() && channel->getCurrentSource()->getName() == "/a.ogg";
    }
    EXPECT_TRUE(heard);
}

TEST_F(SoundChannelTest, AudioOffStopsChannelsAndOnResumesWithTheNextEntry)
{
    const SoundChannelPtr music = g_sounds.getChannel(1);
    music->enqueue("/a");
    music->enqueue("/b");
    poll();
    const SoundSourcePtr before = music->getCurrentSource();
    ASSERT_TRUE(before);
    g_sounds.disableAudio();
    EXPECT_FALSE(before->isPlaying());
    poll();
    EXPECT_FALSE(music->getCurrentSource());
    poll();
    EXPECT_FALSE(music->getCurrentSource()) << "nothing new while off";
    g_sounds.enableAudio();
    poll();
    ASSERT_TRUE(music->getCurrentSource());
    EXPECT_NE(music->getCurrentSource()->getName(), before->getName()) << "the next entry, not a resume";
    EXPECT_FALSE(before->isPlaying());
}

TEST_F(SoundChannelTest, StopAllLeavesStoppedSourcesToTheNextPoll)
{
    const SoundChannelPtr channel = g_sounds.getChannel(3);
    channel->enqueue("/a");
    poll();
    g_sounds.play("/b");
    ASSERT_EQ(g_sounds.getSources().size(), 2u);
    g_sounds.stopAll();
    EXPECT_EQ(g_sounds.getSources().size(), 2u);
    EXPECT_TRUE(channel->getQueue().empty());
    EXPECT_FALSE(channel->getCurrentSource());
    poll();
    EXPECT_TRUE(g_sounds.getSources().empty());
    EXPECT_FALSE(channel->getCurrentSource()) << "its queue went with the stop";
}

TEST_F(SoundChannelTest, TheEndOfAGameSparesTheMusic)
{
    const SoundChannelPtr music = g_sounds.getChannel(1);
    const SoundChannelPtr effects = g_sounds.getChannel(3);
    music->enqueue("/a");
    effects->enqueue("/b");
    poll();
    const SoundSourcePtr song = music->getCurrentSource();
    const SoundSourcePtr effect = effects->getCurrentSource();
    g_sounds.stopAllExcept(1);
    EXPECT_TRUE(song->isPlaying());
    EXPECT_EQ(music->getCurrentSource(), song);
    EXPECT_EQ(music->getQueue().size(), 1u);
    EXPECT_FALSE(effect->isPlaying());
    EXPECT_TRUE(effects->getQueue().empty());
}

TEST_F(SoundChannelTest, TheGameModelEndsAGameThroughItsHooks)
{
    const SoundChannelPtr music = g_sounds.getChannel(1);
    music->enqueue("/a");
    poll();
    const SoundSourcePtr effect = g_sounds.getChannel(3)->play("/b");
    setGameSoundHooks(&g_soundGameHooks);
    gameSoundHooks().resetAtGameEnd(1);
    setGameSoundHooks(nullptr);
    EXPECT_TRUE(music->getCurrentSource()->isPlaying());
    EXPECT_FALSE(effect->isPlaying());
}

TEST_F(SoundChannelTest, OddIdsAndNamesDoNoHarm)
{
    for (const int id : { -1, 100000, 0 }) {
        const SoundChannelPtr channel = g_sounds.getChannel(id);
        EXPECT_EQ(channel->getId(), id);
        channel->enqueue("");
        poll();
        poll();
        channel->stop(1);
    }
    for (int i = 0; i < 200 && g_sounds.getPendingStreamCount() > 0; ++i) {
        stdext::millisleep(1);
        poll();
    }
}

}
