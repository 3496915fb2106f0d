#pragma once

#include <boost/unordered/unordered_flat_map.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// The numeric sound types of the soundbank.
enum ClientSoundType : int32_t {
    NUMERIC_SOUND_TYPE_UNKNOWN = 0,
    NUMERIC_SOUND_TYPE_SPELL_ATTACK = 1,
    NUMERIC_SOUND_TYPE_SPELL_HEALING = 2,
    NUMERIC_SOUND_TYPE_SPELL_SUPPORT = 3,
    NUMERIC_SOUND_TYPE_WEAPON_ATTACK = 4,
    NUMERIC_SOUND_TYPE_CREATURE_NOISE = 5,
    NUMERIC_SOUND_TYPE_CREATURE_DEATH = 6,
    NUMERIC_SOUND_TYPE_CREATURE_ATTACK = 7,
    NUMERIC_SOUND_TYPE_AMBIENCE_STREAM = 8,
    NUMERIC_SOUND_TYPE_FOOD_AND_DRINK = 9,
    NUMERIC_SOUND_TYPE_ITEM_MOVEMENT = 10,
    NUMERIC_SOUND_TYPE_EVENT = 11,
    NUMERIC_SOUND_TYPE_UI = 12,
    NUMERIC_SOUND_TYPE_WHISPER_WITHOUT_OPEN_CHAT = 13,
    NUMERIC_SOUND_TYPE_CHAT_MESSAGE = 14,
    NUMERIC_SOUND_TYPE_PARTY = 15,
    NUMERIC_SOUND_TYPE_VIP_LIST = 16,
    NUMERIC_SOUND_TYPE_RAID_ANNOUNCEMENT = 17,
    NUMERIC_SOUND_TYPE_SERVER_MESSAGE = 18,
    NUMERIC_SOUND_TYPE_SPELL_GENERIC = 19,
};

struct NumericSoundEffectEntry
{
    uint32_t id{ 0 };
    ClientSoundType type{ NUMERIC_SOUND_TYPE_UNKNOWN };
    uint32_t simpleSoundId{ 0 };
    std::vector<uint32_t> randomSoundIds;
};

struct AmbienceObjectStreamEntry
{
    uint32_t id{ 0 };
    std::vector<uint32_t> countedAppearanceTypes;
    uint32_t maxDistance{ 8 };
    // Looping sound id and the count from which it plays, in message order.
    std::vector<std::pair<uint32_t, uint32_t>> soundEffects;
};

// The game's sound catalogue: the soundbanks that "catalog-sound.json" of a
// sound directory names, read into the tables that protocol sounds and item
// ambients look up.
class SoundCatalogue
{
public:
    // False when the catalogue could not be read to its end; soundbanks it
    // loaded before a failure stay.
    bool loadClientFiles(const std::string& directory);
    bool loadSoundbank(const std::string& directory, const std::string& file);
    // Empties what shut-down drops: the object streams and their index.
    void clearObjectStreams();

    std::string getAudioFileName(uint32_t id) const;
    const NumericSoundEffectEntry* getNumericSoundEffect(uint32_t id) const;
    const AmbienceObjectStreamEntry* getObjectStream(uint32_t id) const;
    const std::vector<uint32_t>* getObjectStreamsOf(uint32_t appearanceType) const;
    bool hasCountedAppearances() const { return !m_objectStreamsByAppearance.empty(); }
    // The looping sound of the pair with the largest count not above the
    // given one (a later pair wins a tie); 0 when none qualifies.
    static uint32_t getObjectStreamSoundId(const AmbienceObjectStreamEntry& stream, uint32_t count);
    uint32_t getMaxObjectStreamDistance() const { return std::max<uint32_t>(m_maxObjectStreamDistance, 8); }

    // Whether a soundbank loaded since the last call: the ambients are rebuilt.
    bool takeReloaded() { return std::exchange(m_reloaded, false); }

    const std::map<uint32_t, std::string>& getAudioFileNames() const { return m_audioFileNames; }
    const std::map<uint32_t, NumericSoundEffectEntry>& getNumericSoundEffects() const { return m_numericSoundEffects; }
    const std::map<uint32_t, AmbienceObjectStreamEntry>& getObjectStreams() const { return m_objectStreams; }

private:
    std::map<uint32_t, std::string> m_audioFileNames;
    std::map<uint32_t, NumericSoundEffectEntry> m_numericSoundEffects;
    std::map<uint32_t, AmbienceObjectStreamEntry> m_objectStreams;
    boost::unordered_flat_map<uint32_t, std::vector<uint32_t>> m_objectStreamsByAppearance;
    uint32_t m_maxObjectStreamDistance{ 0 };
    bool m_reloaded{ false };
};
