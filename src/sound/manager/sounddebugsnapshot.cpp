#include "sound/manager/sounddebugsnapshot.h"

#include "app/core/clock.h"
#include "game/map/core/map.h"
#include "game/map/core/tile.h"
#include "game/objects/thing.h"
#include "sound/manager/soundchannel.h"
#include "sound/manager/soundmanager.h"
#include "sound/sources/soundsource.h"

#include <boost/container/small_vector.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr int ChannelCount = 12;

// A script may set any gain, NaN included; NaN reads as 0 so that sorting stays strict.
float listedGain(float gain) { return std::isnan(gain) || gain < 0 ? 0.0f : gain; }

float activityOf(float gain) { return std::min(listedGain(gain), 1.0f); }

std::string sourceKind(const SoundSourcePtr& source, const ItemAmbients& ambients)
{
    if (ambients.isSource(source))
        return "item-ambient";
    switch (source->getChannel()) {
        case 1:
            return "music";
        case 2:
            return "ambient";
        case 3:
            return "protocol-main";
        case 10:
            return "ui";
        case 12:
            return "protocol-secondary";
        case 0:
            return "direct";
        default:
            return "channel";
    }
}

SoundItemStats buildDebugItem(uint32_t streamId, const ItemAmbientStreamTotal& total, const SoundManager& sounds)
{
    SoundItemStats item;
    item.effectId = streamId;
    item.itemCount = total.count;
    item.position = total.nearestPosition;
    item.distance = total.nearestDistance == ItemAmbientStreamTotal::NoDistance ? 0.0f : static_cast<float>(total.nearestDistance);
    if (const AmbienceObjectStreamEntry* stream = sounds.getCatalogue().getObjectStream(streamId)) {
        item.audioFileId = SoundCatalogue::getObjectStreamSoundId(*stream, static_cast<uint32_t>(total.count));
        if (item.audioFileId != 0)
            item.fileName = sounds.getAudioFileNameById(static_cast<int>(item.audioFileId));
    }
    const TilePtr& tile = g_map.tileAt(total.nearestPosition);
    if (!tile)
        return item;
    boost::container::small_vector<uint16_t, 16> ids;
    tile->appendItemIds(ids);
    for (const uint16_t id : ids) {
        const std::vector<uint32_t>* streams = sounds.getCatalogue().getObjectStreamsOf(id);
        if (streams && std::find(streams->begin(), streams->end(), streamId) != streams->end()) {
            item.itemId = id;
            break;
        }
    }
    return item;
}

}

std::string soundChannelName(int channelId)
{
    static const std::array<const char*, ChannelCount> names{ "Music", "Ambient", "Effect", "Spells", "Item",      "Event",
                                                              "Own",   "Others",  "Creature", "UI",  "Bot", "Secondary" };
    if (channelId < 1 || channelId > ChannelCount)
        return "Direct";
    return names[static_cast<size_t>(channelId - 1)];
}

void sortDebugSources(std::vector<SoundSourceStats>& sources)
{
    std::sort(sources.begin(), sources.end(), [](const SoundSourceStats& a, const SoundSourceStats& b) {
        const float gainA = listedGain(a.gain);
        const float gainB = listedGain(b.gain);
        if (gainA != gainB)
            return gainA > gainB;
        if (a.channelId != b.channelId)
            return a.channelId < b.channelId;
        return a.name < b.name;
    });
}

void sortDebugItems(std::vector<SoundItemStats>& items)
{
    std::sort(items.begin(), items.end(), [](const SoundItemStats& a, const SoundItemStats& b) {
        if (a.distance != b.distance)
            return a.distance < b.distance;
        return static_cast<uint32_t>(a.itemCount) > static_cast<uint32_t>(b.itemCount);
    });
}

SoundDebugSnapshot buildSoundDebugSnapshot(SoundManager& sounds)
{
    SoundDebugSnapshot snapshot;
    snapshot.audioEnabled = sounds.isAudioEnabled();
    snapshot.debugMode = sounds.isDebugMode();
    snapshot.masterVolume = std::clamp(SoundSettings::readIntSetting("soundMaster", 100), 0, 100);
    const int64_t now = g_clock.millis();
    sounds.getProtocolSounds().pruneHistory(now);

    snapshot.channels.reserve(ChannelCount);
    for (int id = 1; id <= ChannelCount; ++id) {
        SoundChannelStats& channel = snapshot.channels.emplace_back();
        channel.id = id;
        channel.name = soundChannelName(id);
        if (const SoundChannelPtr existing = sounds.findChannel(id)) {
            channel.gain = existing->getGain();
            channel.enabled = existing->isEnabled();
        }
    }

    const ItemAmbients& ambients = sounds.getItemAmbients();
    float sum = 0;
    for (const SoundSourcePtr& source : sounds.getSources()) {
        if (!source->isPlaying())
            continue;
        SoundSourceStats& listed = snapshot.sources.emplace_back();
        listed.name = source->getName();
        listed.channelId = source->getChannel();
        listed.channelName = soundChannelName(listed.channelId);
        listed.kind = sourceKind(source, ambients);
        listed.gain = listedGain(source->getGain());
        listed.position = source->getPosition();
        listed.relative = source->isRelative();
        listed.looping = source->isLooping();
        listed.streaming = source->getKind() == SoundSource::StreamKind;
        listed.combined = source->getKind() == SoundSource::CombinedKind;
        const float activity = activityOf(source->getGain());
        if (listed.channelId >= 1 && listed.channelId <= ChannelCount) {
            SoundChannelStats& channel = snapshot.channels[static_cast<size_t>(listed.channelId - 1)];
            ++channel.activeSources;
            channel.activity = std::min(channel.activity + activity, 1.0f);
        }
        sum += activity;
    }
    sortDebugSources(snapshot.sources);
    snapshot.totalSources = static_cast<int32_t>(snapshot.sources.size());
    snapshot.masterActivity = std::min(sum, 1.0f);

    for (const auto& [streamId, total] : ambients.getCounter().getStreamTotals())
        if (total.count != 0 && total.nearestPosition.isValid())
            snapshot.items.push_back(buildDebugItem(streamId, total, sounds));
    sortDebugItems(snapshot.items);

    const auto& history = sounds.getProtocolSounds().getHistory();
    snapshot.events.reserve(history.size());
    for (auto it = history.rbegin(); it != history.rend(); ++it) {
        SoundEventStats& event = snapshot.events.emplace_back(*it);
        const auto stamp = static_cast<int64_t>(it->timestamp);
        event.ageMs = stamp < now ? static_cast<int32_t>(now - stamp) : 0;
    }
    return snapshot;
}
