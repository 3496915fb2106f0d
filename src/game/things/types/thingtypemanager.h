#pragma once

#include "game/things/types/racetype.h"
#include "game/things/types/thingattr.h"
#include "game/things/types/thingcategory.h"
#include "game/things/types/thingtype.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ArenaBlocks;

using ThingTypeList = std::vector<ThingTypePtr>;

// The registry of every thing type of the running client, one list per
// category indexed by client id. A lookup that misses answers the shared
// null thing type, so callers never test for absence.
class ThingTypeManager
{
public:
    ThingTypeManager();
    ~ThingTypeManager();

    void init();
    // Releases every thing type; lookups keep answering the null type.
    void clear();

    // Reads a .dat thing file; on failure logs one line, answers false and
    // keeps the lists it had.
    bool loadDat(std::string file);
    // An asset directory of newer clients: sprite sheets and one thing type
    // per appearance, swapped in together; with the .dat road on, only the
    // item flags of "<file>.dat". Logs and answers false on failure,
    // keeping what was loaded.
    bool loadAppearances(const std::string& path);
    bool loadStaticData(const std::string& path);
    // Opacity, custom image and full ground of loaded types; entries before
    // a failure stay applied.
    bool loadKvml(std::string file);
    bool resolveProficienciesFile(const std::string& path);
    std::string getProficienciesFile() const;
    // The directory's "catalog-content.json", read once while it stays the
    // same; throws when it cannot be read or parsed.
    const nlohmann::json& getCatalog(const std::string& path);

    const RaceType& getRaceData(uint32_t raceId) const;
    std::vector<RaceType> getRacesByName(const std::string& text) const;
    const std::vector<RaceType>& getRaces() const { return m_races; }
    std::string getCyclopediaItemName(uint16_t id) const;
    const std::string& getAppearancesHash() const { return m_appearancesHash; }

    // Throws for a category above 3.
    const ThingTypeList& getThingTypes(uint8_t category) const;
    // Inline: every drawn thing resolves its type through these each frame.
    const ThingTypePtr& getThingType(uint16_t id, uint8_t category) const
    {
        return isValid(id, category) ? m_thingTypes[category][id] : m_nullThingType;
    }
    ThingType* getRawThingType(uint16_t id, uint8_t category) const;
    ThingTypeList findThingTypeByAttr(ThingAttr attr, uint8_t category) const;
    // 0 for a category above 3.
    size_t getThingTypeCount(uint8_t category) const
    {
        return category < ThingLastCategory ? m_thingTypes[category].size() : 0;
    }
    // Whether id names an entry of the category, the null entry 0 included.
    bool hasThingType(uint16_t id, uint8_t category) const { return id < getThingTypeCount(category); }
    // The entry's slot without a log line, none outside the lists. A slot
    // stays where it is until the revision changes.
    const ThingTypePtr* findThingType(uint16_t id, uint8_t category) const
    {
        return category < ThingLastCategory && id < m_thingTypes[category].size() ? &m_thingTypes[category][id] : nullptr;
    }
    // Changes whenever the lists are replaced (a load, init or clear).
    uint32_t getRevision() const { return m_revision.load(std::memory_order_acquire); }
    // Changes with the revision and whenever a listed type changes its
    // flags, shape or opacity in place: what a reader worked out of a type
    // holds while this stays.
    uint32_t getEdition() const { return m_edition.load(std::memory_order_acquire); }
    void noteTypeEdited() { m_edition.fetch_add(1, std::memory_order_acq_rel); }
    // The idle release of one entry of a list; an entry past the list is skipped.
    void releaseIdleTextures(uint8_t category, size_t index, int64_t idleMillis) const;
    const ThingTypePtr& getNullThingType() const { return m_nullThingType; }

    bool isDatLoaded() const { return m_datLoaded; }
    uint32_t getDatSignature() const { return m_datSignature; }
    uint16_t getContentRevision() const { return m_contentRevision; }
    const std::string& getDatSha256() const { return m_datSha256; }
    const ThingTypeList& getProficiencyThings();

private:
    bool isValid(uint16_t id, uint8_t category) const
    {
        if (category < ThingLastCategory && id < m_thingTypes[category].size())
            return true;
        reportInvalid(id, category);
        return false;
    }
    void reportInvalid(uint16_t id, uint8_t category) const;
    // Puts new lists in place; the old ones are freed on the worker pool.
    void replaceLists(std::array<ThingTypeList, ThingLastCategory> lists);
    bool loadAppearanceFlags(const std::string& file);
    // The last "file" of the catalogue's entries of that type, or empty.
    std::string catalogFile(const std::string& path, std::string_view type);

    // Shared with every load's arena, which may outlive the registry.
    std::shared_ptr<ArenaBlocks> m_arenaBlocks;
    std::array<ThingTypeList, ThingLastCategory> m_thingTypes;
    ThingTypePtr m_nullThingType;
    std::atomic<uint32_t> m_revision{ 1 };
    std::atomic<uint32_t> m_edition{ 1 };
    bool m_datLoaded{ false };
    uint32_t m_datSignature{ 0 };
    uint16_t m_contentRevision{ 0 };
    std::string m_datSha256;
    ThingTypeList m_proficiencyThings;
    bool m_proficiencyThingsStale{ true };
    std::vector<RaceType> m_races;
    std::string m_appearancesHash;
    std::string m_proficienciesFile;
    std::string m_catalogPath;
    std::unique_ptr<nlohmann::json> m_catalog;
};

extern ThingTypeManager g_things;
