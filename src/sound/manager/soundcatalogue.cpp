#include "sound/manager/soundcatalogue.h"

#include "app/core/logger.h"
#include "app/stdext/exception.h"
#include "game/things/appearances/sounds.pb.h"
#include "net/gamehook.h"
#include "resources/resourcemanager.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <sstream>

namespace {

namespace proto = kvengine::protobuf::sounds;

// One element of the catalogue: its soundbank's file, or empty when it names
// none. An element without "type", or a "sounds" one without "file", names
// none; one that is no object, or a "file" that is no string, fails the load.
std::string soundbankOf(const nlohmann::json& element)
{
    if (!element.is_object())
        throw stdext::exception(std::string("cannot use operator[] with a string argument with ") + element.type_name());
    const auto type = element.find("type");
    if (type == element.end() || !type->is_string() || type->get_ref<const std::string&>() != "sounds")
        return {};
    const auto file = element.find("file");
    if (file == element.end())
        return {};
    if (!file->is_string())
        throw stdext::exception(std::string("type must be string, but is ") + file->type_name());
    return file->get<std::string>();
}

}

bool SoundCatalogue::loadClientFiles(const std::string& directory)
{
    try {
        const std::string path = g_resources.resolvePath(g_resources.guessFilePath(directory + "catalog-sound", "json"));
        const nlohmann::json catalogue = nlohmann::json::parse(g_resources.readFileContents(path));
        // An array, or an object whose values are visited in key order.
        for (const auto& element : catalogue) {
            const std::string file = soundbankOf(element);
            if (!file.empty())
                loadSoundbank(directory, file);
        }
        return true;
    } catch (const std::exception& e) {
        if (g_gameHook.getClientVersion() > 1299)
            g_logger.warning("Failed to load '{}' (Sounds): {}", directory, e.what());
        return false;
    }
}

bool SoundCatalogue::loadSoundbank(const std::string& directory, const std::string& file)
{
    try {
        std::stringstream stream;
        g_resources.readFileStream(g_resources.resolvePath(directory + file), stream);
        proto::Sounds sounds;
        if (!sounds.ParseFromIstream(&stream))
            throw stdext::exception("Couldn't parse appearances lib.");

        m_numericSoundEffects.clear();
        for (const auto& sound : sounds.sound())
            m_audioFileNames[sound.id()] = sound.filename();
        for (const auto& effect : sounds.numeric_sound_effect()) {
            NumericSoundEffectEntry entry;
            entry.id = effect.id();
            entry.type = static_cast<ClientSoundType>(effect.numeric_sound_type());
            if (effect.has_simple_sound_effect())
                entry.simpleSoundId = effect.simple_sound_effect().sound_id();
            if (effect.has_random_sound_effect())
                entry.randomSoundIds.assign(effect.random_sound_effect().random_sound_id().begin(),
                                            effect.random_sound_effect().random_sound_id().end());
            m_numericSoundEffects.try_emplace(entry.id, std::move(entry));
        }

        clearObjectStreams();
        for (const auto& stream : sounds.ambience_object_stream()) {
            AmbienceObjectStreamEntry entry;
            entry.id = stream.id();
            entry.countedAppearanceTypes.assign(stream.counted_appearance_types().begin(), stream.counted_appearance_types().end());
            entry.maxDistance = stream.max_sound_distance() == 0 ? 8 : stream.max_sound_distance();
            for (const auto& effect : stream.sound_effects())
                entry.soundEffects.emplace_back(effect.looping_sound_id(), effect.count());
            // A repeated id keeps its first entry, which the index then names.
            const auto& stored = m_objectStreams.try_emplace(entry.id, std::move(entry)).first->second;
            m_maxObjectStreamDistance = std::max(m_maxObjectStreamDistance, stored.maxDistance);
            for (const uint32_t type : stored.countedAppearanceTypes)
                m_objectStreamsByAppearance[type].push_back(stored.id);
        }
        m_reloaded = true;
        return true;
    } catch (const std::exception& e) {
        g_logger.error("Failed to load soundbank '{}': {}", file, e.what());
        return false;
    }
}

void SoundCatalogue::clearObjectStreams()
{
    m_objectStreams.clear();
    m_objectStreamsByAppearance.clear();
    m_maxObjectStreamDistance = 0;
}

std::string SoundCatalogue::getAudioFileName(uint32_t id) const
{
    const auto it = m_audioFileNames.find(id);
    return it == m_audioFileNames.end() ? std::string() : it->second;
}

const NumericSoundEffectEntry* SoundCatalogue::getNumericSoundEffect(uint32_t id) const
{
    const auto it = m_numericSoundEffects.find(id);
    return it == m_numericSoundEffects.end() ? nullptr : &it->second;
}

const AmbienceObjectStreamEntry* SoundCatalogue::getObjectStream(uint32_t id) const
{
    const auto it = m_objectStreams.find(id);
    return it == m_objectStreams.end() ? nullptr : &it->second;
}

const std::vector<uint32_t>* SoundCatalogue::getObjectStreamsOf(uint32_t appearanceType) const
{
    const auto it = m_objectStreamsByAppearance.find(appearanceType);
    return it == m_objectStreamsByAppearance.end() ? nullptr : &it->second;
}

uint32_t SoundCatalogue::getObjectStreamSoundId(const AmbienceObjectStreamEntry& stream, uint32_t count)
{
    uint32_t soundId = 0;
    uint32_t best = 0;
    bool found = false;
    for (const auto& [loopingSoundId, needed] : stream.soundEffects) {
        if (needed > count)
            continue;
        if (!found || needed >= best) {
            best = needed;
            soundId = loopingSoundId;
            found = true;
        }
    }
    return soundId;
}
