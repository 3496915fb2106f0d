#include "sound/manager/itemambients.h"

#include "game/session/game.h"
#include "game/creatures/localplayer.h"
#include "sound/manager/soundchannel.h"
#include "sound/manager/soundmanager.h"
#include "sound/sources/soundsource.h"

#include <algorithm>

namespace {

constexpr double StepTiles = 1.5;
constexpr double QuietestGain = 0.1;

bool hasLocalPlayer() { return g_game.getLocalPlayer() != nullptr; }

}

bool ItemAmbients::hasWork()
{
    const SoundCatalogue& catalogue = g_sounds.getCatalogue();
    return g_sounds.isAudioEnabled() && !catalogue.getObjectStreams().empty() && catalogue.hasCountedAppearances();
}

void ItemAmbients::addPosition(const Position& position)
{
    if (m_rebuildPending || !m_counter.isValid() || !g_sounds.isAudioEnabled() || !position.isValid())
        return;
    m_pendingPositions.insert(position);
    m_positionsDirty = true;
}

void ItemAmbients::onLocalPlayerPositionChange(const Position& newPosition, const Position& oldPosition)
{
    if (m_rebuildPending || !hasWork())
        return;
    if (!newPosition.isValid()) {
        clear();
        return;
    }
    const Position& listener = m_counter.getListener();
    if (!m_counter.isValid() || !listener.isValid() || listener != oldPosition) {
        m_rebuildPending = true;
        return;
    }
    if (newPosition == oldPosition)
        return;
    if (newPosition.z != oldPosition.z || ItemAmbientCounter::distance(oldPosition, newPosition) > StepTiles) {
        m_rebuildPending = true;
        return;
    }
    m_counter.moveListener(newPosition);
    apply();
}

void ItemAmbients::poll()
{
    if (m_rebuildPending) {
        rebuild();
        m_rebuildPending = false;
        m_positionsDirty = false;
        m_pendingPositions.clear();
        return;
    }
    if (!m_positionsDirty)
        return;
    for (const Position& position : m_pendingPositions)
        m_counter.recount(position);
    m_pendingPositions.clear();
    m_positionsDirty = false;
    apply();
}

void ItemAmbients::clear()
{
    stopSounds();
    resetState();
    m_rebuildPending = false;
    m_positionsDirty = false;
    m_pendingPositions.clear();
}

void ItemAmbients::resetState()
{
    m_counter.reset();
}

void ItemAmbients::rebuild()
{
    resetState();
    const LocalPlayerPtr& player = g_game.getLocalPlayer();
    if (!hasWork() || !player || !player->getPosition().isValid()) {
        stopSounds();
        return;
    }
    m_counter.rebuild(player->getPosition());
    apply();
}

void ItemAmbients::apply()
{
    if (!g_sounds.isAudioEnabled() || !m_counter.isValid() || !hasLocalPlayer() || !m_counter.getListener().isValid()) {
        stopSounds();
        return;
    }
    const SoundChannelPtr channel = g_sounds.getChannel(AmbientChannel);
    if (!channel->isEnabled()) {
        stopSounds();
        return;
    }
    const float channelGain = channel->getGain();
    const SoundCatalogue& catalogue = g_sounds.getCatalogue();
    const Position& listener = m_counter.getListener();

    auto& totals = m_counter.getStreamTotals();
    for (auto& [streamId, total] : totals)
        total.active = false;
    for (auto& [streamId, total] : totals) {
        const AmbienceObjectStreamEntry* stream = catalogue.getObjectStream(streamId);
        if (total.count == 0 || !stream || stream->soundEffects.empty()) {
            stopStream(streamId);
            continue;
        }
        const uint32_t soundId = SoundCatalogue::getObjectStreamSoundId(*stream, static_cast<uint32_t>(total.count));
        const std::string name = soundId == 0 ? std::string() : g_sounds.getAudioFileNameById(static_cast<int>(soundId));
        if (name.empty()) {
            stopStream(streamId);
            continue;
        }
        const double reach = stream->maxDistance;
        const double closeness = 1.0 - total.nearestDistance / reach;
        const float gain = static_cast<float>(closeness > QuietestGain ? closeness : QuietestGain) * channelGain;
        const double pan = std::clamp((total.nearestPosition.x - listener.x) / reach, -1.0, 1.0);
        const Point position(static_cast<int>(pan), 0);

        const auto playing = m_sources.find(streamId);
        if (playing != m_sources.end() && playing->second.source && playing->second.soundId == soundId &&
            playing->second.source->isPlaying()) {
            playing->second.source->setChannel(AmbientChannel);
            playing->second.source->setGain(gain);
            playing->second.source->setPosition(position);
            total.active = true;
            continue;
        }
        if (playing != m_sources.end() && playing->second.source)
            playing->second.source->stop();
        const SoundSourcePtr source = g_sounds.play(g_sounds.getSoundFilePath(name), 0, gain, 1.0f);
        if (!source) {
            m_sources.erase(streamId);
            continue;
        }
        source->setLooping(true);
        source->setRelative(true);
        source->setChannel(AmbientChannel);
        source->setPosition(position);
        m_sources.insert_or_assign(streamId, ItemAmbientSource{ soundId, source });
        total.active = true;
    }
    boost::unordered::erase_if(m_sources, [&totals](auto& entry) {
        const auto total = totals.find(entry.first);
        if (total != totals.end() && total->second.active)
            return false;
        if (entry.second.source)
            entry.second.source->stop();
        return true;
    });
}

void ItemAmbients::stopStream(uint32_t streamId)
{
    const auto it = m_sources.find(streamId);
    if (it == m_sources.end())
        return;
    if (it->second.source)
        it->second.source->stop();
    m_sources.erase(it);
}

void ItemAmbients::stopSounds()
{
    for (const auto& [streamId, entry] : m_sources)
        if (entry.source)
            entry.source->stop();
    m_sources.clear();
}

bool ItemAmbients::isSource(const SoundSourcePtr& source) const
{
    return std::any_of(m_sources.begin(), m_sources.end(), [&source](const auto& entry) { return entry.second.source == source; });
}
