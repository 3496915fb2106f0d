#pragma once

#include "game/kit/datwriter.h"
#include "game/things/types/racetype.h"
#include "game/things/types/thingattr.h"

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace qentest {

// One thing type of a fixture: its flags with their payloads and one frame
// group of the sizes, patterns and phases given. Phases above one get an
// enhanced animation block (each phase `phaseMs`).
struct FixtureType
{
    // Without a payload, the attribute's values are zeros.
    FixtureType& flag(ThingAttr attr, std::string payload = {});
    FixtureType& light(uint16_t intensity, uint16_t color);
    FixtureType& size(uint8_t width, uint8_t height, uint8_t exactSize = 32);
    FixtureType& patterns(uint8_t x, uint8_t y = 1, uint8_t z = 1);
    FixtureType& layers(uint8_t count);
    // mode 0 async, 1 sync; loop 0 endless, -1 ping-pong, n counted.
    FixtureType& phases(uint8_t count, uint32_t phaseMs = 100, int32_t loop = 0, int8_t startPhase = -1, uint8_t mode = 0);
    FixtureType& phaseDurations(std::vector<std::pair<uint32_t, uint32_t>> durations, int32_t loop = 0, int8_t startPhase = -1,
                                uint8_t mode = 0);
    // Sprite ids, one per sprite of the group (default: all 0, the empty sprite).
    FixtureType& sprites(std::vector<uint32_t> ids);

    std::vector<std::pair<ThingAttr, std::string>> attributes;
    DatFrameGroup group;
};

// A whole .dat of fixture types for a client version from 1000 up, which
// reads one frame group per type with enhanced animations. Items are ids 100
// onwards; creatures, effects and missiles 1 onwards.
struct FixtureTypes
{
    static constexpr uint16_t Version = 1100;

    std::vector<FixtureType> items;
    std::vector<FixtureType> creatures;
    std::vector<FixtureType> effects;
    std::vector<FixtureType> missiles;
    // The bestiary races, in table order; a race without a category leaves
    // the category out of the static data.
    std::vector<RaceType> races;

    std::string dat() const;
    // The races as an asset folder's "catalog-content.json" and
    // "staticdata.dat", for ThingTypeManager::loadStaticData.
    void writeRaceTable(const std::filesystem::path& folder) const;
};

// The attribute byte of a version-1000 .dat for the attribute.
uint8_t datAttributeByte(ThingAttr attr);

} // namespace qentest
