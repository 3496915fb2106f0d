#pragma once

#include "app/util/point.h"
#include "game/base/position.h"

#include <cstdint>
#include <string>
#include <vector>

class SoundManager;

// One sound channel's settings and load.
struct SoundChannelStats
{
    int32_t id{ 0 };
    std::string name;
    float gain{ 1.0f };
    bool enabled{ true };
    int32_t activeSources{ 0 };
    float activity{ 0 };
};

// One playing source.
struct SoundSourceStats
{
    std::string name;
    std::string channelName;
    std::string kind;
    int32_t channelId{ 0 };
    float gain{ 0 };
    Point position;
    bool relative{ false };
    bool looping{ false };
    bool streaming{ false };
    bool combined{ false };
};

// One item-ambient stream with its nearest counted item.
struct SoundItemStats
{
    uint16_t itemId{ 0 };
    uint32_t effectId{ 0 };
    uint32_t audioFileId{ 0 };
    int32_t itemCount{ 0 };
    float distance{ 0 };
    Position position;
    std::string fileName;
};

// One protocol sound that started.
struct SoundEventStats
{
    uint16_t soundEffectId{ 0 };
    uint32_t audioFileId{ 0 };
    uint8_t soundSource{ 0 };
    int32_t channelId{ 0 };
    float gain{ 0 };
    float distance{ 0 };
    uint64_t timestamp{ 0 };
    int32_t ageMs{ 0 };
    bool secondary{ false };
    Position position;
    std::string fileName;
};

// A picture of the whole sound output, built on request.
struct SoundDebugSnapshot
{
    using Channel = SoundChannelStats;
    using Source = SoundSourceStats;
    using Item = SoundItemStats;
    using Event = SoundEventStats;

    bool audioEnabled{ false };
    bool debugMode{ false };
    int32_t masterVolume{ 100 };
    float masterActivity{ 0 };
    int32_t totalSources{ 0 };
    std::vector<Channel> channels;
    std::vector<Source> sources;
    std::vector<Item> items;
    std::vector<Event> events;
};

// "Music", "Ambient", ... by channel id; "Direct" for any other id.
std::string soundChannelName(int channelId);

// Greater gain first (NaN reads as 0), then smaller channel id, then name.
void sortDebugSources(std::vector<SoundSourceStats>& sources);
// Nearer first, then more items.
void sortDebugItems(std::vector<SoundItemStats>& items);

// Reads the whole sound output of the manager; prunes its playback history.
SoundDebugSnapshot buildSoundDebugSnapshot(SoundManager& sounds);
