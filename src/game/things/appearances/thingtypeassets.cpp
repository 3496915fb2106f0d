// The asset directory of newer clients: catalogue, appearances, static data
// and the proficiencies file.
#include "game/things/types/thingtypemanager.h"

#include "app/core/logger.h"
#include "app/stdext/exception.h"
#include "game/things/appearances/appearances.pb.h"
#include "game/things/sprites/spriteappearances.h"
#include "game/things/appearances/staticdata.pb.h"
#include "net/gamefeature.h"
#include "net/gamehook.h"
#include "resources/resourcemanager.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <sstream>

namespace appearances = kvengine::protobuf::appearances;
namespace staticdata = kvengine::protobuf::staticdata;
using nlohmann::json;

namespace {

// The role of a catalogue entry; the entry must be an object, and one
// without a string "type" has none.
std::string_view entryType(const json& entry)
{
    if (!entry.is_object())
        (void)entry.get<json::object_t>(); // throws the library's "type must be object"
    const json::object_t& object = entry.get_ref<const json::object_t&>();
    const auto type = object.find("type");
    if (type == object.end() || !type->second.is_string())
        return {};
    return type->second.get_ref<const std::string&>();
}

template<typename Message>
void parseFile(const std::string& file, Message& message, const char* failure)
{
    std::stringstream stream;
    g_resources.readFileStream(file, stream);
    if (!message.ParseFromIstream(&stream))
        throw stdext::exception(failure);
}

RaceType raceOf(const staticdata::Creature& creature, bool boss)
{
    RaceType race;
    race.raceId = creature.raceid();
    race.name = creature.name();
    race.category = creature.category();
    race.hasCategory = creature.has_category();
    race.boss = boss;

    const staticdata::Outfit& outfit = creature.outfit();
    if (outfit.lookitem() != 0) {
        race.outfit.auxType = static_cast<uint16_t>(outfit.lookitem());
        return race;
    }
    race.outfit.type = static_cast<uint16_t>(outfit.looktype());
    race.outfit.addons = static_cast<uint8_t>(outfit.lookaddons());
    if (outfit.has_colors()) {
        const staticdata::OutfitColors& colors = outfit.colors();
        race.outfit.head = static_cast<uint8_t>(colors.head());
        race.outfit.body = static_cast<uint8_t>(colors.body());
        race.outfit.legs = static_cast<uint8_t>(colors.legs());
        race.outfit.feet = static_cast<uint8_t>(colors.feet());
    }
    return race;
}

const RaceType EmptyRace;

}

const json& ThingTypeManager::getCatalog(const std::string& path)
{
    const std::string file = g_resources.resolvePath(g_resources.guessFilePath(path + "catalog-content", "json"));
    if (m_catalog && file == m_catalogPath)
        return *m_catalog;
    auto catalog = std::make_unique<json>(json::parse(g_resources.readFileContents(file)));
    m_catalog = std::move(catalog);
    m_catalogPath = file;
    return *m_catalog;
}

std::string ThingTypeManager::catalogFile(const std::string& path, std::string_view type)
{
    std::string file;
    for (const json& entry : getCatalog(path)) {
        if (entryType(entry) == type)
            file = entry.at("file").get<std::string>();
    }
    return file;
}

bool ThingTypeManager::loadAppearances(const std::string& path)
{
    try {
        const std::string hashFile = g_resources.resolvePath(g_resources.guessFilePath(path + "assets", "json.sha256"));
        m_appearancesHash = g_resources.readFileContents(hashFile);
    } catch (const std::exception& e) {
        m_appearancesHash = "appearancesHash";
        g_logger.warning("Cannot load asset hash identifier from assets.json.sha256: {}", e.what());
    }

    SpriteAppearances::Catalogue catalogue;
    bool swapped = false;
    try {
        if (g_gameHook.getFeature(Kvc::GameLoadSprInsteadProtobuf))
            return loadAppearanceFlags(path);

        std::string appearancesFile;
        int highestId = 0;
        for (const json& entry : getCatalog(path)) {
            const std::string_view type = entryType(entry);
            if (type == "appearances") {
                appearancesFile = entry.at("file").get<std::string>();
            } else if (type == "sprite") {
                const int lastId = entry.at("lastspriteid").get<int32_t>();
                auto sheet = std::make_shared<SpriteSheet>(entry.at("firstspriteid").get<int32_t>(), lastId,
                                                           entry.at("spritetype").get<int32_t>(),
                                                           entry.at("file").get<std::string>());
                const int capacity = sheet->firstId + sheet->getSpritesPerSheet() - 1;
                if (capacity < lastId) {
                    sheet->lastId = capacity;
                    g_logger.debug("Sprite sheet '{}' lastspriteid {} exceeds capacity {}, clamping to {}",
                                   sheet->file, lastId, capacity, capacity);
                }
                highestId = std::max(highestId, sheet->lastId);
                catalogue.sheets.push_back(std::move(sheet));
            }
        }
        catalogue.spritesCount = highestId + 1;
        catalogue.path = path;

        appearances::Appearances message;
        parseFile(g_resources.resolvePath(path + appearancesFile), message, "Couldn't parse appearances lib.");

        // The size lookup reads the new sheets; the old ones come back when
        // a type fails.
        g_spriteAppearances.swapCatalogue(catalogue);
        swapped = true;

        const google::protobuf::RepeatedPtrField<appearances::Appearance>* fields[ThingLastCategory] = {
            &message.object(), &message.outfit(), &message.effect(), &message.missile()
        };
        if (!m_nullThingType)
            m_nullThingType = std::make_shared<ThingType>();
        std::array<ThingTypeList, ThingLastCategory> lists;
        for (uint8_t category = 0; category < ThingLastCategory; ++category) {
            uint32_t highest = 0;
            for (const appearances::Appearance& appearance : *fields[category]) {
                if (appearance.id() <= 0xFFFF)
                    highest = std::max(highest, appearance.id());
            }
            ThingTypeList& list = lists[category];
            list.assign(size_t{ highest } + 1, m_nullThingType);
            for (const appearances::Appearance& appearance : *fields[category]) {
                if (appearance.id() > 0xFFFF) {
                    g_logger.error("Invalid thing type client id {} in category {}", appearance.id(), static_cast<int>(category));
                    continue;
                }
                auto type = std::make_shared<ThingType>();
                type->unserializeAppearance(static_cast<uint16_t>(appearance.id()), static_cast<ThingCategory>(category), appearance);
                list[appearance.id()] = std::move(type);
            }
        }

        replaceLists(std::move(lists));
        m_datLoaded = true;
        m_proficiencyThingsStale = true;
        return true;
    } catch (const std::exception& e) {
        if (swapped)
            g_spriteAppearances.swapCatalogue(catalogue);
        g_logger.error("Failed to load '{}' (Appearances): {}", path, e.what());
        return false;
    }
}

bool ThingTypeManager::loadAppearanceFlags(const std::string& file)
{
    appearances::Appearances message;
    parseFile(g_resources.resolvePath(g_resources.guessFilePath(file, "dat")), message, "Couldn't parse appearances.dat.");

    const ThingTypeList& items = m_thingTypes[ThingCategoryItem];
    // The listed types change in place.
    noteTypeEdited();
    for (const appearances::Appearance& appearance : message.object()) {
        const uint32_t id = appearance.id();
        if (id > 0xFFFF || id >= items.size()) {
            g_logger.error("Invalid thing type client id {} in category {}", id, 0);
            continue;
        }
        if (const ThingTypePtr& type = items[id])
            type->applyAppearanceFlags(appearance.flags());
    }
    return true;
}

bool ThingTypeManager::loadStaticData(const std::string& path)
{
    try {
        staticdata::Staticdata message;
        parseFile(g_resources.resolvePath(path + catalogFile(path, "staticdata")), message, "Couldn't parse staticdata lib.");

        std::vector<RaceType> races;
        races.reserve(static_cast<size_t>(message.monsters_size()) + static_cast<size_t>(message.bosses_size()));
        for (const staticdata::Creature& creature : message.monsters())
            races.push_back(raceOf(creature, false));
        for (const staticdata::Creature& creature : message.bosses())
            races.push_back(raceOf(creature, true));
        m_races = std::move(races);
        return true;
    } catch (const std::exception& e) {
        g_logger.error("Failed to load '{}' (StaticData): {}", path, e.what());
        return false;
    }
}

const RaceType& ThingTypeManager::getRaceData(uint32_t raceId) const
{
    const auto found = std::find_if(m_races.begin(), m_races.end(), [raceId](const RaceType& race) { return race.raceId == raceId; });
    return found != m_races.end() ? *found : EmptyRace;
}

std::vector<RaceType> ThingTypeManager::getRacesByName(const std::string& text) const
{
    std::vector<RaceType> found;
    for (const RaceType& race : m_races) {
        if (race.name.find(text) != std::string::npos)
            found.push_back(race);
    }
    return found;
}

bool ThingTypeManager::resolveProficienciesFile(const std::string& path)
{
    m_proficienciesFile.clear();
    if (!g_gameHook.getFeature(Kvc::GameProficiency))
        return false;
    try {
        const std::string name = catalogFile(path, "proficiencies");
        if (name.empty())
            return false;
        const std::string file = path + name;
        if (!g_resources.fileExists(file))
            return false;
        m_proficienciesFile = file;
        return true;
    } catch (const std::exception&) {
        m_proficienciesFile.clear();
        return false;
    }
}

std::string ThingTypeManager::getProficienciesFile() const
{
    if (!g_gameHook.getFeature(Kvc::GameProficiency) || m_proficienciesFile.empty() || !g_resources.fileExists(m_proficienciesFile))
        return {};
    return m_proficienciesFile;
}

std::string ThingTypeManager::getCyclopediaItemName(uint16_t id) const
{
    const ThingTypePtr& type = getThingType(id, ThingCategoryItem);
    if (!type || type->isNull())
        return {};
    const std::string& marketName = type->getMarketData().name;
    return marketName.empty() ? type->getName() : marketName;
}
