#pragma once

#include "game/things/thingattr.h"
#include "game/things/thingcategory.h"
#include "game/things/thingtype.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

using ThingTypeList = std::vector<ThingTypePtr>;

// The registry of every thing type of the running client, one list per
// category indexed by client id. A lookup that misses answers the shared
// null thing type, so callers never test for absence.
class ThingTypeManager
{
public:
    void init();
    // Releases every thing type; lookups keep answering the null type.
    void clear();

    // Reads a .dat thing file; on failure logs one line, answers false and
    // keeps the lists it had.
    bool loadDat(std::string file);

    // Throws for a category above 3.
    const ThingTypeList& getThingTypes(uint8_t category) const;
    const ThingTypePtr& getThingType(uint16_t id, uint8_t category) const;
    ThingType* getRawThingType(uint16_t id, uint8_t category) const;
    ThingTypeList findThingTypeByAttr(ThingAttr attr, uint8_t category) const;
    const ThingTypePtr& getNullThingType() const { return m_nullThingType; }

    bool isDatLoaded() const { return m_datLoaded; }
    uint32_t getDatSignature() const { return m_datSignature; }
    uint16_t getContentRevision() const { return m_contentRevision; }
    const std::string& getDatSha256() const { return m_datSha256; }
    const ThingTypeList& getProficiencyThings();

private:
    bool isValid(uint16_t id, uint8_t category) const;

    std::array<ThingTypeList, ThingLastCategory> m_thingTypes;
    ThingTypePtr m_nullThingType;
    bool m_datLoaded{ false };
    uint32_t m_datSignature{ 0 };
    uint16_t m_contentRevision{ 0 };
    std::string m_datSha256;
    ThingTypeList m_proficiencyThings;
    bool m_proficiencyThingsStale{ true };
};

extern ThingTypeManager g_things;
