#pragma once

#include "game/base/position.h"
#include "sound/manager/sounddebugsnapshot.h"

#include <boost/unordered/unordered_flat_map.hpp>

#include <cstdint>
#include <deque>
#include <optional>
#include <random>

// The sounds the game server asks for: filtered by the player's options,
// held back when repeated within a second, placed by distance and side, and
// remembered for a short while for the debug snapshot.
class ProtocolSounds
{
public:
    static constexpr int MainChannel = 3;
    static constexpr int SecondaryChannel = 12;
    static constexpr size_t HistoryLimit = 32;
    static constexpr int64_t HistoryMillis = 2500;

    ProtocolSounds();

    void play(uint8_t soundSource, uint16_t soundEffectId, const Position& position, bool secondary);
    // Empties what audio off and a full stop forget.
    void clear();
    void pruneHistory(int64_t now);
    const std::deque<SoundEventStats>& getHistory() const { return m_history; }
    // Tests pin the choice among an effect's files.
    void seed(uint32_t value) { m_random.seed(value); }

    // Whether the player's options let a sound of this source and type play.
    static bool isSubChannelEnabled(uint8_t soundSource, uint32_t numericSoundType);

private:
    bool wasPlayedRecently(uint16_t soundEffectId);
    std::optional<uint32_t> pickAudioFileId(uint16_t soundEffectId);
    bool playPositionalSound(uint16_t soundEffectId, uint32_t audioFileId, const Position& position, int channelId, float gain);
    void record(const SoundEventStats& event);
    void logDebugPlayback(const SoundEventStats& event) const;

    boost::unordered_flat_map<uint16_t, int64_t> m_recent;
    int64_t m_lastRecentPurge{ 0 };
    std::deque<SoundEventStats> m_history;
    std::mt19937 m_random;
};
