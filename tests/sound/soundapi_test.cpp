#include "sound/soundtest.h"

#include "script/api/framework/applicationapi.h"
#include "script/luainterface.h"
#include "sound/kit/oggwriter.h"
#include "sound/manager/soundchannel.h"
#include "sound/sources/soundsource.h"

#include <lua.hpp>

#include <string>

namespace {

using soundtest::g_fadeNow;
using soundtest::SoundTest;

class SoundApiTest : public SoundTest
{
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        g_lua.init();
        script::registerFrameworkApi();
    }
    void TearDown() override
    {
        g_lua.terminate();
        SoundTest::TearDown();
    }

    static std::string run(const std::string& code)
    {
        EXPECT_EQ(luaL_loadbuffer(g_lua.getCurrentState(), code.data(), code.size(), "=test"), 0);
        try {
            g_lua.safeCall(0, 1);
        } catch (const std::exception& e) {
            return std::string("error: ") + e.what();
        }
        return g_lua.popString();
    }
};

TEST_F(SoundApiTest, ScriptsDriveTheDeviceSwitchAndListener)
{
    EXPECT_EQ(run("return tostring(g_sounds.isAudioEnabled())"), "false");
    EXPECT_EQ(run("return tostring(g_sounds.setAudioDevice('auto'))"), "true");
    EXPECT_EQ(run("return g_sounds.getAudioDevices()[1]"), "No Output");
    EXPECT_EQ(run("g_sounds.disableAudio() return tostring(g_sounds.isAudioEnabled())"), "false");
    EXPECT_EQ(run("g_sounds.setAudioEnabled(true) return tostring(g_sounds.isAudioEnabled())"), "true");
    EXPECT_EQ(run("g_sounds.toggleDebugMode() return tostring(g_sounds.isDebugMode())"), "true");
    EXPECT_EQ(run("g_sounds.setPosition({x = 3, y = 4}) return g_sounds.getAudioDevice()"), "");
}

TEST_F(SoundApiTest, AScriptMadeSourceFadesOnTheEngineClock)
{
    g_sounds.init();
    EXPECT_EQ(run(R"(
        source = SoundSource.create()
        source:setName('tone')
        source:setGain(0.5)
        source:setFading(1, 2)
        source:setPosition({x = 1, y = 2})
        source:setVelocity({x = 0, y = 0})
        source:setLooping(false)
        source:setRelative(true)
        source:setReferenceDistance(64)
        source:setEffect(nil)
        source:removeEffect()
        return tostring(source:isPlaying()))"),
              "true");
    lua_getglobal(g_lua.getCurrentState(), "source");
    const auto source = std::dynamic_pointer_cast<SoundSource>(g_lua.popObject());
    ASSERT_TRUE(source);
    EXPECT_EQ(source->getName(), "tone");
    EXPECT_EQ(source->getFadeState(), SoundSource::FadeIn);
    EXPECT_FLOAT_EQ(source->getFadeGain(), 0.5f);
    EXPECT_FLOAT_EQ(source->getReferenceDistance(), 64);
    g_fadeNow = 1;
    source->update();
    EXPECT_FLOAT_EQ(source->getGain(), 0.25f);
    EXPECT_EQ(run("source:play() source:stop() return tostring(source:isPlaying())"), "false") << "nothing to play";
}

TEST_F(SoundApiTest, ScriptsPlayOnChannels)
{
    writeFile("beep.ogg", soundkit::encodeTone(1, 22050, 20000, 880));
    g_sounds.init();
    g_sounds.preload("/beep");
    EXPECT_EQ(run(R"(
        local music = g_sounds.getChannel(1)
        music:setGain(0.5)
        local source = music:play('/beep')
        local parts = { music:getId(), music:getGain(), tostring(music:isEnabled()), source:getClassName() }
        music:disable()
        parts[#parts + 1] = tostring(music:isEnabled()) .. tostring(music:play('/beep'))
        music:enable()
        music:setEnabled(true)
        music:enqueue('/beep', 1)
        music:stop(0)
        return table.concat(parts, ' '))"),
              "1 0.5 true SoundSource falsenil");
    EXPECT_TRUE(g_sounds.getChannel(1)->getQueue().empty());
}

TEST_F(SoundApiTest, ScriptsPreloadPlayAndColourSounds)
{
    writeFile("beep.ogg", soundkit::encodeTone(1, 22050, 2000, 880));
    writeFile("wave.ogg", std::string("RIFF\x24\0\0\0WAVEfmt ", 16));
    g_sounds.init();
    EXPECT_EQ(run("g_sounds.preload('/beep') return 'ok'"), "ok");
    EXPECT_EQ(g_sounds.getBuffers().size(), 1u);
    const std::string refused = run("g_sounds.preload('/wave') return 'ok'");
    EXPECT_NE(refused.find("unknown sound file format /wave.ogg"), std::string::npos) << refused;
    EXPECT_NE(run("g_sounds.preload('/missing') return 'ok'").find("unable to open file '/missing.ogg'"), std::string::npos);
    EXPECT_EQ(g_sounds.getBuffers().size(), 1u);

    EXPECT_EQ(run(R"(
        local effect = g_sounds.createSoundEffect()
        effect:setPreset('cave')
        effect:setPreset('unknown')
        local source = g_sounds.play('/beep')
        source:setEffect(effect)
        source:setEffect(nil)
        keep = { effect, source }
        local streamed = g_sounds.play('/streamed')
        return source:getClassName() .. ' ' .. streamed:getClassName() .. ' ' .. tostring(streamed:isPlaying()))"),
              "SoundSource StreamSoundSource true");
    // What a script leaves out, or passes as 0, is 1.0.
    EXPECT_EQ(run("local s = g_sounds.play('/beep') keep[3] = s return 'ok'"), "ok");
    EXPECT_FLOAT_EQ(g_sounds.getSources().back()->getGain(), 1.0f);
    EXPECT_FLOAT_EQ(g_sounds.getSources().back()->getPitch(), 1.0f);
    EXPECT_EQ(run("g_sounds.play('/beep', 0, 0.5, 0) return 'ok'"), "ok");
    EXPECT_FLOAT_EQ(g_sounds.getSources().back()->getGain(), 0.5f);
    EXPECT_FLOAT_EQ(g_sounds.getSources().back()->getPitch(), 1.0f);
    EXPECT_EQ(run("g_sounds.disableAudio() return tostring(g_sounds.play('/beep'))"), "nil");
}

}
