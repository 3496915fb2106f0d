#include "sound/soundgamehooks.h"

#include "sound/soundmanager.h"

SoundGameHooks g_soundGameHooks;

void SoundGameHooks::resetAtGameEnd(int keptChannelId) { g_sounds.stopAllExcept(keptChannelId); }

bool SoundGameHooks::isDebugMode() const { return g_sounds.isDebugMode(); }

std::string SoundGameHooks::getAudioDevice() const { return g_sounds.getAudioDevice(); }
