#include "game/kit/fixturetypes.h"

#include "game/kit/assetmessages.h"
#include "game/kit/bytewriter.h"
#include "resources/resources_support.h"

namespace qentest {

uint8_t datAttributeByte(ThingAttr attr)
{
    switch (attr) {
        case ThingAttrNoMoveAnimation: return 16;
        case ThingAttrUsable: return 254;
        case ThingAttrDefaultAction: return 35;
        default: break;
    }
    const auto byte = static_cast<uint8_t>(attr);
    return byte < 16 || byte > 252 ? byte : static_cast<uint8_t>(byte + 1);
}

namespace {

// Zeros for the values an attribute carries, when the fixture gives none.
std::string zeroPayload(ThingAttr attr)
{
    switch (attr) {
        case ThingAttrGround: case ThingAttrWritable: case ThingAttrWritableOnce: case ThingAttrElevation:
        case ThingAttrMinimapColor: case ThingAttrLensHelp: case ThingAttrCloth: case ThingAttrDefaultAction:
            return std::string(2, '\0');
        case ThingAttrLight: case ThingAttrDisplacement:
            return std::string(4, '\0');
        case ThingAttrMarket:
            return ByteWriter().u16(0).u16(0).u16(0).string("").u16(0).u16(0).bytes();
        default:
            return {};
    }
}

} // namespace

FixtureType& FixtureType::flag(ThingAttr attr, std::string payload)
{
    attributes.emplace_back(attr, payload.empty() ? zeroPayload(attr) : std::move(payload));
    return *this;
}

FixtureType& FixtureType::light(uint16_t intensity, uint16_t color)
{
    return flag(ThingAttrLight, ByteWriter().u16(intensity).u16(color).bytes());
}

FixtureType& FixtureType::size(uint8_t width, uint8_t height, uint8_t exactSize)
{
    group.width = width;
    group.height = height;
    group.exactSize = exactSize;
    return *this;
}

FixtureType& FixtureType::patterns(uint8_t x, uint8_t y, uint8_t z)
{
    group.patternX = x;
    group.patternY = y;
    group.patternZ = z;
    return *this;
}

FixtureType& FixtureType::layers(uint8_t count)
{
    group.layers = count;
    return *this;
}

FixtureType& FixtureType::phases(uint8_t count, uint32_t phaseMs, int32_t loop, int8_t startPhase, uint8_t mode)
{
    return phaseDurations(std::vector<std::pair<uint32_t, uint32_t>>(count, { phaseMs, phaseMs }), loop, startPhase, mode);
}

FixtureType& FixtureType::phaseDurations(std::vector<std::pair<uint32_t, uint32_t>> durations, int32_t loop, int8_t startPhase,
                                         uint8_t mode)
{
    group.phases = static_cast<uint8_t>(durations.size());
    group.animation = group.phases > 1 ? datAnimationBlock(mode, loop, startPhase, durations) : std::string();
    return *this;
}

FixtureType& FixtureType::sprites(std::vector<uint32_t> ids)
{
    group.sprites = std::move(ids);
    return *this;
}

namespace {

DatRecord recordOf(const FixtureType& type)
{
    DatRecord record;
    ByteWriter attributes;
    for (const auto& [attr, payload] : type.attributes)
        attributes.u8(datAttributeByte(attr)).raw(payload);
    record.attributes = attributes.bytes();
    DatFrameGroup group = type.group;
    const size_t spriteCount = static_cast<size_t>(group.width) * group.height * group.layers * group.patternX * group.patternY
                               * group.patternZ.value_or(1) * group.phases;
    if (group.sprites.size() != spriteCount)
        group.sprites.resize(spriteCount, 0);
    record.groups = { group };
    return record;
}

} // namespace

std::string FixtureTypes::dat() const
{
    std::vector<DatRecord> records;
    for (const auto* list : { &items, &creatures, &effects, &missiles }) {
        for (const FixtureType& type : *list)
            records.push_back(recordOf(type));
    }
    const auto highest = [](size_t count, uint16_t first) { return static_cast<uint16_t>(first + count - 1); };
    return datFile(0x4A10, { highest(items.size(), 100), highest(creatures.size(), 1), highest(effects.size(), 1), highest(missiles.size(), 1) },
                   records);
}

void FixtureTypes::writeRaceTable(const std::filesystem::path& folder) const
{
    staticdata::Staticdata file;
    for (const RaceType& race : races) {
        staticdata::Creature* creature = race.boss ? file.add_bosses() : file.add_monsters();
        creature->set_raceid(race.raceId);
        creature->set_name(race.name);
        if (race.hasCategory)
            creature->set_category(race.category);
        staticdata::Outfit* outfit = creature->mutable_outfit();
        outfit->set_looktype(race.outfit.type);
        outfit->set_lookitem(race.outfit.auxType);
        outfit->set_lookaddons(race.outfit.addons);
        staticdata::OutfitColors* colors = outfit->mutable_colors();
        colors->set_head(race.outfit.head);
        colors->set_body(race.outfit.body);
        colors->set_legs(race.outfit.legs);
        colors->set_feet(race.outfit.feet);
    }
    writeDiskFile(folder / "catalog-content.json", R"([{"type": "staticdata", "file": "staticdata.dat"}])");
    writeDiskFile(folder / "staticdata.dat", fileBytes(file));
}

} // namespace qentest
