#include "sound/manager/soundgamehooks.h"

#include "sound/manager/soundmanager.h"

SoundGameHooks g_soundGameHooks;

void SoundGameHooks::onPositionChange(const Position& newPosition, const Position& oldPosition)
{
    g_sounds.onLocalPlayerPositionChange(newPosition, oldPosition);
}

void SoundGameHooks::addItemAmbientPosition(const Position& position) { g_sounds.addItemAmbientPosition(position); }

void SoundGameHooks::requestItemAmbientReevaluation() { g_sounds.requestItemAmbientRebuild(); }

void SoundGameHooks::clearItemAmbients() { g_sounds.clearItemAmbients(); }

void SoundGameHooks::resetAtGameEnd(int keptChannelId) { g_sounds.stopAllExcept(keptChannelId); }

void SoundGameHooks::playMainSoundEffect(uint8_t source, uint16_t effectId, const Position& position)
{
    g_sounds.playProtocolMainSound(source, effectId, position);
}

// The byte in front of a secondary sound is read by the protocol and used by nobody.
void SoundGameHooks::playSecondarySoundEffect(uint8_t source, uint16_t effectId, const Position& position)
{
    g_sounds.playProtocolSecondarySound(0, source, effectId, position);
}

bool SoundGameHooks::isDebugMode() const { return g_sounds.isDebugMode(); }

std::string SoundGameHooks::getAudioDevice() const { return g_sounds.getAudioDevice(); }
