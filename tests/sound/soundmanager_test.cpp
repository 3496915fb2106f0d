#include "sound/soundtest.h"

#include "net/gamehook.h"

#include <AL/al.h>

#include <string>
#include <vector>

namespace {

using soundtest::countOf;
using soundtest::SoundTest;

class SoundManagerTest : public SoundTest
{
};

struct HeadlessCase
{
    const char* value; // nullptr: unset
    bool opens;
};

TEST_F(SoundManagerTest, OnlyTheValueOneOfQenHeadlessKeepsTheDeviceClosed)
{
    for (const HeadlessCase& c : std::vector<HeadlessCase>{ { "1", false }, { "0", true }, { "true", true }, { "11", true }, { nullptr, true } }) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        if (c.value)
            setenv("QEN_HEADLESS", c.value, 1);
        else
            unsetenv("QEN_HEADLESS");
        LogCapture log;
        g_sounds.init();
        EXPECT_EQ(g_sounds.getDevice() != nullptr, c.opens);
        EXPECT_EQ(g_sounds.isAudioEnabled(), c.opens);
        EXPECT_EQ(countOf(log.text(), "audio disabled (QEN_HEADLESS=1)"), c.opens ? 0u : 1u);
        EXPECT_EQ(g_sounds.isRebuildPending(), c.opens);
        g_sounds.terminate();
        g_sounds = SoundManager();
    }
}

TEST_F(SoundManagerTest, AMissingDeviceFallsBackToTheDefaultAndForgetsTheName)
{
    LogCapture log;
    EXPECT_TRUE(g_sounds.setAudioDevice("no such device"));
    EXPECT_NE(log.text().find("Unable to open audio device 'no such device', falling back to default"), std::string::npos);
    EXPECT_TRUE(g_sounds.isAudioEnabled());
    EXPECT_EQ(g_sounds.getAudioDevice(), "");
}

TEST_F(SoundManagerTest, AutoNamesTheDefaultDeviceAndASecondCallKeepsTheOpenOne)
{
    g_sounds.init();
    ALCcontext* const context = g_sounds.getContext();
    ASSERT_NE(context, nullptr);
    for (const char* name : { "auto", "(auto-select)", "auto", "(auto-select)" }) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(g_sounds.setAudioDevice(name));
        EXPECT_EQ(g_sounds.getContext(), context) << "reopened";
        EXPECT_EQ(g_sounds.getAudioDevice(), "");
    }
}

TEST_F(SoundManagerTest, SettingADeviceWhileClosedOpensIt)
{
    ASSERT_EQ(g_sounds.getDevice(), nullptr);
    EXPECT_TRUE(g_sounds.setAudioDevice("auto"));
    EXPECT_NE(g_sounds.getContext(), nullptr);

    // Closed and headless: the open that follows fails and says so.
    g_sounds.terminate();
    setenv("QEN_HEADLESS", "1", 1);
    EXPECT_FALSE(g_sounds.setAudioDevice(""));
    EXPECT_EQ(g_sounds.getDevice(), nullptr);
}

TEST_F(SoundManagerTest, ADifferentDeviceIsAFullReopenThatStopsEverySound)
{
    g_sounds.init();
    const std::vector<std::string> devices = g_sounds.getAudioDevices();
    ASSERT_FALSE(devices.empty());
    EXPECT_EQ(devices.front(), "No Output");

    LogCapture log;
    EXPECT_TRUE(g_sounds.setAudioDevice(devices.front()));
    EXPECT_EQ(g_sounds.getAudioDevice(), devices.front());
    EXPECT_NE(g_sounds.getContext(), nullptr);
    EXPECT_TRUE(g_sounds.isAudioEnabled());
    EXPECT_EQ(log.text().find("falling back"), std::string::npos);
}

TEST_F(SoundManagerTest, TheSwitchAloneDoesNotTurnAudioOn)
{
    setenv("QEN_HEADLESS", "1", 1);
    g_sounds.init();
    g_sounds.enableAudio();
    EXPECT_FALSE(g_sounds.isAudioEnabled());

    unsetenv("QEN_HEADLESS");
    g_sounds.init();
    EXPECT_TRUE(g_sounds.isAudioEnabled());
    g_sounds.disableAudio();
    EXPECT_FALSE(g_sounds.isAudioEnabled());
    g_sounds.setAudioEnabled(true);
    EXPECT_TRUE(g_sounds.isAudioEnabled());
    EXPECT_TRUE(g_sounds.isRebuildPending());
}

TEST_F(SoundManagerTest, TheListenerTakesThePointAtHeightZero)
{
    g_sounds.init();
    g_sounds.setPosition({ 7, -2 });
    float x = 0, y = 0, z = 1;
    alGetListener3f(AL_POSITION, &x, &y, &z);
    EXPECT_FLOAT_EQ(x, 7);
    EXPECT_FLOAT_EQ(y, -2);
    EXPECT_FLOAT_EQ(z, 0);
}

TEST_F(SoundManagerTest, SoundNamesBecomeOggPathsOfTheirFolder)
{
    const std::vector<std::pair<std::string, std::string>> names = {
        { "/sounds/startup", "/sounds/startup.ogg" },
        { "/sounds/startup.ogg", "/sounds/startup.ogg" },
        { "/sounds/startup.OGG", "/sounds/startup.OGG.ogg" },
    };
    for (const auto& [name, path] : names)
        EXPECT_EQ(g_sounds.resolveSoundFile(name), path) << name;

    // A relative name is the running script's folder's.
    g_resources.setSourcePathHook([] { return std::string("/modules/client"); });
    EXPECT_EQ(g_sounds.resolveSoundFile("sounds/startup"), "/modules/client/sounds/startup.ogg");
    g_resources.setSourcePathHook({});
}

TEST_F(SoundManagerTest, CatalogueFilesFollowTheProtocolVersion)
{
    const uint16_t saved = g_gameHook.getProtocolVersion();
    g_gameHook.setProtocolVersion(0);
    EXPECT_EQ(g_sounds.getSoundFilePath("a.ogg"), "a.ogg");
    g_gameHook.setProtocolVersion(1100);
    EXPECT_EQ(g_sounds.getSoundFilePath("a.ogg"), "/sounds/1100/a.ogg");
    g_gameHook.setProtocolVersion(1200);
    EXPECT_EQ(g_sounds.getSoundFilePath("b.ogg"), "/sounds/1200/b.ogg");
    g_gameHook.setProtocolVersion(saved);
}

}
