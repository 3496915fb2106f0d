#pragma once

#include "game/base/position.h"

#include <cstdint>
#include <string>

// What the game model and the map call of the sound manager, which lives
// above them. Every call does nothing until the sound manager installs itself.
class GameSoundHooks
{
public:
    virtual ~GameSoundHooks() = default;

    // Only for the local player, before its "onPositionChange" event.
    virtual void onPositionChange(const Position& /*newPosition*/, const Position& /*oldPosition*/) {}
    virtual void addItemAmbientPosition(const Position& /*position*/) {}
    virtual void requestItemAmbientReevaluation() {}
    virtual void clearItemAmbients() {}
    // Game end: stops ambient and tracked sources, empties every channel but keptChannelId.
    virtual void resetAtGameEnd(int /*keptChannelId*/) {}
    // Protocol sounds of a source at a tile, on the main or the secondary effect channel.
    virtual void playMainSoundEffect(uint8_t /*source*/, uint16_t /*effectId*/, const Position& /*position*/) {}
    virtual void playSecondarySoundEffect(uint8_t /*source*/, uint16_t /*effectId*/, const Position& /*position*/) {}
    virtual bool isDebugMode() const { return false; }
    virtual std::string getAudioDevice() const { return {}; }
};

// nullptr puts the no-op hooks back.
void setGameSoundHooks(GameSoundHooks* hooks);
GameSoundHooks& gameSoundHooks();
