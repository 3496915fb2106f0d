#include "sound/manager/protocolsounds.h"

#include "app/core/clock.h"
#include "app/core/logger.h"
#include "game/session/game.h"
#include "game/creatures/localplayer.h"
#include "sound/manager/soundmanager.h"
#include "sound/sources/soundsource.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int64_t RepeatMillis = 999;
constexpr int64_t RecentPurgeMillis = 10000;
constexpr double AudibleTiles = 8.0;
constexpr float DistanceFactor = 0.125f;
constexpr float QuietestProtocolGain = 0.001f;

// The volume option of the category, none for a source that has no option.
std::optional<int> categoryVolume(uint32_t type, uint8_t soundSource, const SoundSettings& settings)
{
    switch (type) {
        case NUMERIC_SOUND_TYPE_AMBIENCE_STREAM:
            return settings.soundAmbience;
        case NUMERIC_SOUND_TYPE_FOOD_AND_DRINK:
        case NUMERIC_SOUND_TYPE_ITEM_MOVEMENT:
            return settings.soundItems;
        case NUMERIC_SOUND_TYPE_EVENT:
            return settings.soundEventVolume;
        default:
            break;
    }
    if (type >= NUMERIC_SOUND_TYPE_UI && type <= NUMERIC_SOUND_TYPE_SERVER_MESSAGE)
        return settings.soundUI;
    switch (soundSource) {
        case 0:
        case 1:
            return settings.battleSoundOwnBattle;
        case 2:
            return settings.battleSoundOtherPlayers;
        case 3:
            return settings.battleSoundCreature;
        default:
            return std::nullopt;
    }
}

// The switches of a battle sound by whose it is: own, other players', creatures'.
struct BattleSwitches
{
    bool own;
    bool others;
    bool creatures;
};

std::optional<BattleSwitches> battleSwitches(uint32_t type, const SoundSettings& s)
{
    switch (type) {
        case NUMERIC_SOUND_TYPE_SPELL_ATTACK:
            return BattleSwitches{ s.battleSoundOwnBattleSubChannelsAttack, s.battleSoundOtherPlayersSubChannelsAttack,
                                   s.battleSoundCreatureSubChannelsAttacksAndSpells };
        case NUMERIC_SOUND_TYPE_SPELL_HEALING:
            return BattleSwitches{ s.battleSoundOwnBattleSoundSubChannelsHealing, s.battleSoundOtherPlayersSubChannelsHealing,
                                   s.battleSoundCreatureSubChannelsAttacksAndSpells };
        case NUMERIC_SOUND_TYPE_SPELL_SUPPORT:
            return BattleSwitches{ s.battleSoundOwnBattleSoundSubChannelsSupport, s.battleSoundOtherPlayersSubChannelsSupport,
                                   s.battleSoundCreatureSubChannelsAttacksAndSpells };
        case NUMERIC_SOUND_TYPE_WEAPON_ATTACK:
        case NUMERIC_SOUND_TYPE_CREATURE_ATTACK:
            return BattleSwitches{ s.battleSoundOwnBattleSoundSubChannelsWeapons, s.battleSoundOtherPlayersSubChannelsWeapons,
                                   s.battleSoundCreatureSubChannelsAttacksAndSpells };
        case NUMERIC_SOUND_TYPE_CREATURE_NOISE:
            return BattleSwitches{ true, s.battleSoundCreatureSubChannelsNoises, s.battleSoundCreatureSubChannelsNoises };
        case NUMERIC_SOUND_TYPE_CREATURE_DEATH:
            return BattleSwitches{ true, s.battleSoundCreatureSubChannelsNoisesDeath, s.battleSoundCreatureSubChannelsNoisesDeath };
        default:
            return std::nullopt;
    }
}

double planeDistance(const Position& a, const Position& b)
{
    const double dx = static_cast<double>(a.x) - b.x;
    const double dy = static_cast<double>(a.y) - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

float distanceGain(float gain, double distance)
{
    const float scaled = gain * (1.0f - static_cast<float>(distance) * DistanceFactor);
    return scaled > QuietestProtocolGain ? scaled : QuietestProtocolGain;
}

// The local player's position, invalid without a player.
Position listenerPosition()
{
    const LocalPlayerPtr& player = g_game.getLocalPlayer();
    return player ? player->getPosition() : Position();
}

}

ProtocolSounds::ProtocolSounds()
{
    std::random_device device("default");
    m_random.seed(device());
}

bool ProtocolSounds::isSubChannelEnabled(uint8_t soundSource, uint32_t type)
{
    const SoundSettings& s = g_sounds.getSettings();
    const bool console = s.soundNotificationConsoleMessages;
    switch (type) {
        case NUMERIC_SOUND_TYPE_UNKNOWN:
        case NUMERIC_SOUND_TYPE_AMBIENCE_STREAM:
        case NUMERIC_SOUND_TYPE_EVENT:
        case NUMERIC_SOUND_TYPE_SPELL_GENERIC:
            return true;
        case NUMERIC_SOUND_TYPE_FOOD_AND_DRINK:
            return s.soundFoodAndBeverages;
        case NUMERIC_SOUND_TYPE_ITEM_MOVEMENT:
            return s.soundMoveItem;
        case NUMERIC_SOUND_TYPE_UI:
            return s.soundUIsubChannelsInteractions;
        case NUMERIC_SOUND_TYPE_WHISPER_WITHOUT_OPEN_CHAT:
            return s.soundNotificationsubChannelsPrivateMessages && console;
        case NUMERIC_SOUND_TYPE_CHAT_MESSAGE:
            return s.soundNotificationsubChannelsLocalChat && console;
        case NUMERIC_SOUND_TYPE_PARTY:
            return s.soundNotificationsubChannelsParty && console;
        case NUMERIC_SOUND_TYPE_VIP_LIST:
            return s.soundUIsubChannelsVipLoginLogout;
        case NUMERIC_SOUND_TYPE_RAID_ANNOUNCEMENT:
            return s.soundNotificationsubChannelsRaidAnnouncements && console;
        case NUMERIC_SOUND_TYPE_SERVER_MESSAGE:
            return s.soundNotificationsubChannelsSystemAnnouncements && console;
        default:
            break;
    }
    const auto switches = battleSwitches(type, s);
    if (!switches)
        return true;
    switch (soundSource) {
        case 1:
            return switches->own;
        case 2:
            return switches->others;
        case 3:
            return switches->creatures;
        default:
            return true;
    }
}

void ProtocolSounds::play(uint8_t soundSource, uint16_t soundEffectId, const Position& position, bool secondary)
{
    if (!g_sounds.isAudioEnabled())
        return;
    const NumericSoundEffectEntry* effect = g_sounds.getCatalogue().getNumericSoundEffect(soundEffectId);
    const uint32_t type = effect ? static_cast<uint32_t>(effect->type) : 0;
    const std::optional<int> volume = categoryVolume(type, soundSource, g_sounds.getSettings());
    if (volume && *volume <= 1)
        return;
    if (!isSubChannelEnabled(soundSource, type) || wasPlayedRecently(soundEffectId))
        return;
    const std::optional<uint32_t> audioFileId = pickAudioFileId(soundEffectId);
    if (!audioFileId)
        return;
    const float categoryGain = volume ? std::clamp(static_cast<float>(*volume / 100.0), 0.0f, 1.0f) : 1.0f;
    const int channelId = secondary ? SecondaryChannel : MainChannel;
    if (!playPositionalSound(soundEffectId, *audioFileId, position, channelId, categoryGain))
        return;

    SoundEventStats event;
    event.soundEffectId = soundEffectId;
    event.audioFileId = *audioFileId;
    event.soundSource = soundSource;
    event.channelId = channelId;
    const double distance = planeDistance(position, listenerPosition());
    event.distance = static_cast<float>(distance);
    event.gain = distanceGain(categoryGain, distance);
    event.secondary = secondary;
    event.position = position;
    record(event);
    if (g_sounds.isDebugMode())
        logDebugPlayback(event);
}

bool ProtocolSounds::wasPlayedRecently(uint16_t soundEffectId)
{
    const int64_t now = g_clock.millis();
    if (now - m_lastRecentPurge > RecentPurgeMillis) {
        boost::unordered::erase_if(m_recent, [now](const auto& entry) { return now - entry.second > RecentPurgeMillis; });
        m_lastRecentPurge = now;
    }
    const auto it = m_recent.find(soundEffectId);
    return it != m_recent.end() && now - it->second <= RepeatMillis;
}

std::optional<uint32_t> ProtocolSounds::pickAudioFileId(uint16_t soundEffectId)
{
    const NumericSoundEffectEntry* effect = g_sounds.getCatalogue().getNumericSoundEffect(soundEffectId);
    if (!effect)
        return std::nullopt;
    const auto& ids = effect->randomSoundIds;
    if (ids.size() == 1)
        return ids.front();
    if (ids.size() > 1)
        return ids[std::uniform_int_distribution<size_t>(0, ids.size() - 1)(m_random)];
    if (effect->simpleSoundId == 0)
        return std::nullopt;
    return effect->simpleSoundId;
}

bool ProtocolSounds::playPositionalSound(uint16_t soundEffectId, uint32_t audioFileId, const Position& position, int channelId,
                                         float gain)
{
    const Position listener = listenerPosition();
    if (!position.isValid() || !listener.isValid())
        return false;
    const std::string name = g_sounds.getAudioFileNameById(static_cast<int>(audioFileId));
    if (name.empty())
        return false;
    const double distance = planeDistance(position, listener);
    if (distance > AudibleTiles)
        return false;
    const float pan = std::clamp(static_cast<float>(position.x - listener.x) * DistanceFactor, -1.0f, 1.0f);
    const SoundSourcePtr source = g_sounds.playOnChannel(channelId, g_sounds.getSoundFilePath(name), 0, distanceGain(gain, distance), 1.0f);
    if (!source)
        return false;
    source->setPosition(Point(static_cast<int>(pan), 0));
    m_recent[soundEffectId] = g_clock.millis();
    return true;
}

void ProtocolSounds::record(const SoundEventStats& event)
{
    if (!event.position.isValid())
        return;
    const int64_t now = g_clock.millis();
    pruneHistory(now);
    SoundEventStats& stored = m_history.emplace_back(event);
    stored.gain = std::max(stored.gain, 0.0f);
    stored.timestamp = static_cast<uint64_t>(now);
    stored.ageMs = 0;
    stored.fileName = g_sounds.getAudioFileNameById(static_cast<int>(event.audioFileId));
    while (m_history.size() > HistoryLimit)
        m_history.pop_front();
}

void ProtocolSounds::pruneHistory(int64_t now)
{
    while (!m_history.empty() &&
           (now - static_cast<int64_t>(m_history.front().timestamp) > HistoryMillis || m_history.size() > HistoryLimit))
        m_history.pop_front();
}

void ProtocolSounds::clear()
{
    m_recent.clear();
    m_history.clear();
}

void ProtocolSounds::logDebugPlayback(const SoundEventStats& event) const
{
    const LocalPlayerPtr& player = g_game.getLocalPlayer();
    if (!player)
        return;
    const Position listener = player->getPosition();
    const Position& at = event.position;
    g_logger.warning("============================");
    g_logger.warning("=== Debug Sound Playback ===");
    g_logger.warning("============================");
    g_logger.warning("soundSource={}, soundEffectId={}, audioFileId={}, channelId={}", static_cast<unsigned>(event.soundSource),
                     static_cast<unsigned>(event.soundEffectId), event.audioFileId, event.channelId);
    g_logger.warning("soundPos=({}, {}, {}), playerPos=({}, {}, {})", at.x, at.y, static_cast<int>(at.z), listener.x, listener.y,
                     static_cast<int>(listener.z));
    g_logger.warning("distance={}, gain={}", planeDistance(at, listener), event.gain);
}
