#pragma once

#include "game/session/gamesoundhooks.h"

// What the game model calls of the sound manager, answered by g_sounds.
class SoundGameHooks final : public GameSoundHooks
{
public:
    void onPositionChange(const Position& newPosition, const Position& oldPosition) override;
    void addItemAmbientPosition(const Position& position) override;
    void requestItemAmbientReevaluation() override;
    void clearItemAmbients() override;
    // Every sound stops but those of the kept channel (the music).
    void resetAtGameEnd(int keptChannelId) override;
    void playMainSoundEffect(uint8_t source, uint16_t effectId, const Position& position) override;
    void playSecondarySoundEffect(uint8_t source, uint16_t effectId, const Position& position) override;
    bool isDebugMode() const override;
    std::string getAudioDevice() const override;
};

extern SoundGameHooks g_soundGameHooks;
