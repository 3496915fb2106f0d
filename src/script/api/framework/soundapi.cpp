#include "script/api/framework/soundapi.h"

#include "script/luabinder.h"
#include "script/luainterface.h"
#include "script/luavaluecasts.h"
#include "script/luavaluecasts_containers.h"
#include "script/api/records/sounddebugluavalues.h"
#include "sound/sources/combinedsoundsource.h"
#include "sound/manager/soundchannel.h"
#include "sound/sources/soundeffect.h"
#include "sound/manager/soundmanager.h"
#include "sound/sources/soundsource.h"
#include "sound/sources/streamsoundsource.h"

#include <string>
#include <string_view>
#include <vector>

namespace script {

namespace {

SoundSourcePtr createSoundSource() { return std::make_shared<SoundSource>(); }

// Scripts leave gain and pitch out, which arrives as 0: for them 0 is 1.0.
SoundSourcePtr playSound(const std::string& name, float fadeTime, float gain, float pitch)
{
    return g_sounds.play(name, fadeTime, gain == 0 ? 1.0f : gain, pitch == 0 ? 1.0f : pitch);
}

}

void registerSoundManagerApi()
{
    SoundManager* const sounds = &g_sounds;
    g_lua.registerSingletonClass("g_sounds");
    g_lua.bindSingletonFunction<void(std::string)>("g_sounds", "preload", &SoundManager::preload, sounds);
    g_lua.bindSingletonFunction<SoundSourcePtr(const std::string&, float, float, float), SoundManager>("g_sounds", "play", &playSound);
    g_lua.bindSingletonFunction<SoundChannelPtr(int)>("g_sounds", "getChannel", &SoundManager::getChannel, sounds);
    g_lua.bindSingletonFunction<void()>("g_sounds", "stopAll", &SoundManager::stopAll, sounds);
    g_lua.bindSingletonFunction<void()>("g_sounds", "enableAudio", &SoundManager::enableAudio, sounds);
    g_lua.bindSingletonFunction<void()>("g_sounds", "disableAudio", &SoundManager::disableAudio, sounds);
    g_lua.bindSingletonFunction<void(bool)>("g_sounds", "setAudioEnabled", &SoundManager::setAudioEnabled, sounds);
    g_lua.bindSingletonFunction<bool() const>("g_sounds", "isAudioEnabled", &SoundManager::isAudioEnabled, sounds);
    g_lua.bindSingletonFunction<std::vector<std::string>()>("g_sounds", "getAudioDevices", &SoundManager::getAudioDevices, sounds);
    g_lua.bindSingletonFunction<std::string() const>("g_sounds", "getAudioDevice", &SoundManager::getAudioDevice, sounds);
    g_lua.bindSingletonFunction<bool(const std::string&)>("g_sounds", "setAudioDevice", &SoundManager::setAudioDevice, sounds);
    g_lua.bindSingletonFunction<void(const Point&)>("g_sounds", "setPosition", &SoundManager::setPosition, sounds);
    g_lua.bindSingletonFunction<SoundEffectPtr()>("g_sounds", "createSoundEffect", &SoundManager::createSoundEffect, sounds);
    g_lua.bindSingletonFunction<bool()>("g_sounds", "isEaxEnabled", &SoundManager::isEaxEnabled, sounds);
    g_lua.bindSingletonFunction<bool(const std::string&)>("g_sounds", "loadClientFiles", &SoundManager::loadClientFiles, sounds);
    g_lua.bindSingletonFunction<void()>("g_sounds", "refreshProtocolSoundSettings", &SoundManager::refreshProtocolSoundSettings, sounds);
    g_lua.bindSingletonFunction<void()>("g_sounds", "toggleDebugMode", &SoundManager::toggleDebugMode, sounds);
    g_lua.bindSingletonFunction<bool() const>("g_sounds", "isDebugMode", &SoundManager::isDebugMode, sounds);
    g_lua.bindSingletonFunction<std::string(int) const>("g_sounds", "getAudioFileNameById", &SoundManager::getAudioFileNameById, sounds);
    g_lua.bindSingletonFunction<std::vector<unsigned>(unsigned) const>("g_sounds", "getRandomSoundIds", &SoundManager::getRandomSoundIds, sounds);
    g_lua.bindSingletonFunction<ClientSoundType(unsigned) const>("g_sounds", "getSoundEffectType", &SoundManager::getSoundEffectType, sounds);
}

void registerSoundSourceApi()
{
    using Source = SoundSource;
    g_lua.registerClass("SoundSource");
    g_lua.bindClassStaticFunction<Source, SoundSourcePtr()>("create", &createSoundSource);
    g_lua.bindClassMemberFunction<Source, void(std::string_view)>("setName", &Source::setName);
    g_lua.bindClassMemberFunction<Source, void()>("play", &Source::play);
    g_lua.bindClassMemberFunction<Source, void()>("stop", &Source::stop);
    g_lua.bindClassMemberFunction<Source, bool()>("isPlaying", &Source::isPlaying);
    g_lua.bindClassMemberFunction<Source, void(float)>("setGain", &Source::setGain);
    g_lua.bindClassMemberFunction<Source, void(const Point&)>("setPosition", &Source::setPosition);
    g_lua.bindClassMemberFunction<Source, void(const Point&)>("setVelocity", &Source::setVelocity);
    g_lua.bindClassMemberFunction<Source, void(Source::FadeState, float)>("setFading", &Source::setFading);
    g_lua.bindClassMemberFunction<Source, void(bool)>("setLooping", &Source::setLooping);
    g_lua.bindClassMemberFunction<Source, void(bool)>("setRelative", &Source::setRelative);
    g_lua.bindClassMemberFunction<Source, void(float)>("setReferenceDistance", &Source::setReferenceDistance);
    g_lua.bindClassMemberFunction<Source, void(SoundEffectPtr)>("setEffect", &Source::setEffect);
    g_lua.bindClassMemberFunction<Source, void()>("removeEffect", &Source::removeEffect);

    g_lua.registerClass("CombinedSoundSource", "SoundSource");
    g_lua.registerClass("StreamSoundSource", "SoundSource");
    g_lua.registerClass("SoundEffect");
    g_lua.bindClassMemberFunction<SoundEffect, void(const std::string&)>("setPreset", &SoundEffect::setPreset);

    using Channel = SoundChannel;
    g_lua.registerClass("SoundChannel");
    g_lua.bindClassMemberFunction<Channel, SoundSourcePtr(const std::string&, float, float, float)>("play", &Channel::play);
    g_lua.bindClassMemberFunction<Channel, void(float)>("stop", &Channel::stop);
    g_lua.bindClassMemberFunction<Channel, void(const std::string&, float, float, float)>("enqueue", &Channel::enqueue);
    g_lua.bindClassMemberFunction<Channel, void()>("enable", &Channel::enable);
    g_lua.bindClassMemberFunction<Channel, void()>("disable", &Channel::disable);
    g_lua.bindClassMemberFunction<Channel, void(float)>("setGain", &Channel::setGain);
    g_lua.bindClassMemberFunction<Channel, float() const>("getGain", &Channel::getGain);
    g_lua.bindClassMemberFunction<Channel, void(bool)>("setEnabled", &Channel::setEnabled);
    g_lua.bindClassMemberFunction<Channel, bool() const>("isEnabled", &Channel::isEnabled);
    g_lua.bindClassMemberFunction<Channel, int() const>("getId", &Channel::getId);
}

// The client's addition to the framework's table.
void registerSoundClientApi()
{
    g_lua.bindSingletonFunction<SoundDebugSnapshot()>("g_sounds", "getDebugSnapshot", &SoundManager::getDebugSnapshot, &g_sounds);
}

}
