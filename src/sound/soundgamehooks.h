#pragma once

#include "game/gamesoundhooks.h"

// What the game model calls of the sound manager, answered by g_sounds.
class SoundGameHooks final : public GameSoundHooks
{
public:
    // Every sound stops but those of the kept channel (the music).
    void resetAtGameEnd(int keptChannelId) override;
    bool isDebugMode() const override;
    std::string getAudioDevice() const override;
};

extern SoundGameHooks g_soundGameHooks;
