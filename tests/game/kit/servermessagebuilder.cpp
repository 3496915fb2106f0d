#include "game/kit/servermessagebuilder.h"

#include <algorithm>
#include <cmath>

namespace qentest {

using namespace wirefeature;

ServerMessageBuilder::ServerMessageBuilder(ProtocolShape shape, FloorLayout floors) : m_shape(shape), m_floors(floors) {}

ServerMessageBuilder& ServerMessageBuilder::u8(uint8_t value)
{
    m_out.u8(value);
    return *this;
}

ServerMessageBuilder& ServerMessageBuilder::u16(uint16_t value)
{
    m_out.u16(value);
    return *this;
}

ServerMessageBuilder& ServerMessageBuilder::u32(uint32_t value)
{
    m_out.u32(value);
    return *this;
}

ServerMessageBuilder& ServerMessageBuilder::u64(uint64_t value)
{
    m_out.u32(static_cast<uint32_t>(value)).u32(static_cast<uint32_t>(value >> 32));
    return *this;
}

ServerMessageBuilder& ServerMessageBuilder::string(std::string_view text)
{
    m_out.string(text);
    return *this;
}

ServerMessageBuilder& ServerMessageBuilder::raw(std::string_view bytes)
{
    m_out.raw(bytes);
    return *this;
}

ServerMessageBuilder& ServerMessageBuilder::fixedDouble(double value, uint8_t precision)
{
    const double scaled = std::round(value * std::pow(10.0, precision));
    return u8(precision).u32(static_cast<uint32_t>(static_cast<int64_t>(scaled) + 2147483647));
}

ServerMessageBuilder& ServerMessageBuilder::position(const WirePosition& pos)
{
    return u16(pos.x).u16(pos.y).u8(pos.z);
}

ServerMessageBuilder& ServerMessageBuilder::item(const WireItem& item)
{
    u16(item.id);
    if (has(ThingMarks) && version() < 1281)
        u8(0xFF);
    if (item.count) {
        if (has(CountU16))
            u16(*item.count);
        else
            u8(static_cast<uint8_t>(*item.count));
    }
    if (has(ItemAnimationPhase) && item.animationPhase)
        u8(*item.animationPhase);
    return raw(item.trailer);
}

ServerMessageBuilder& ServerMessageBuilder::outfit(const WireOutfit& outfit, bool withMount)
{
    if (has(LooktypeU16))
        u16(outfit.lookType);
    else
        u8(static_cast<uint8_t>(outfit.lookType));
    if (outfit.lookType != 0) {
        u8(outfit.head).u8(outfit.body).u8(outfit.legs).u8(outfit.feet);
        if (has(PlayerAddons))
            u8(outfit.addons);
    } else {
        u16(outfit.lookTypeEx);
    }
    if (has(PlayerMounts)) {
        if (!withMount)
            return *this;
        u16(outfit.mount);
        if (version() >= 1281 && outfit.mount != 0)
            u8(0).u8(0).u8(0).u8(0);
    }
    if (has(WingsAurasEffectsShader) && withMount)
        u16(outfit.wings).u16(outfit.aura).u16(outfit.effect).string(outfit.shader);
    return *this;
}

ServerMessageBuilder& ServerMessageBuilder::creature(const WireCreature& c)
{
    using Form = WireCreature::Form;
    u16(static_cast<uint16_t>(c.form));
    if (c.form == Form::Turn) {
        u32(c.id).u8(static_cast<uint8_t>(c.direction));
        if (version() >= 953)
            u8(c.unpassable ? 1 : 0);
        return *this;
    }
    if (c.form == Form::Unknown) {
        u32(c.removeId).u32(c.id);
        if (version() >= 910) {
            u8(static_cast<uint8_t>(c.type));
            if (version() >= 1281 && c.type == WireCreature::Type::Summon)
                u32(c.masterId);
        }
        string(c.name);
    } else {
        u32(c.id);
    }
    u8(c.healthPercent).u8(static_cast<uint8_t>(c.direction));
    outfit(c.outfit, true);
    u8(c.lightIntensity).u8(c.lightColor).u16(c.speed);
    if (version() >= 1281)
        u8(0); // no icons
    u8(c.skull).u8(c.shield);
    if (has(CreatureEmblems) && c.form == Form::Unknown)
        u8(c.emblem);
    if (has(ThingMarks)) {
        u8(static_cast<uint8_t>(c.type));
        if (version() >= 1281) {
            if (c.type == WireCreature::Type::Summon)
                u32(c.masterId);
            else if (c.type == WireCreature::Type::Player)
                u8(c.vocation);
        }
    } else if (version() >= 1281) {
        u8(c.vocation);
    }
    if (has(CreatureIcons))
        u8(c.icon);
    if (has(ThingMarks)) {
        u8(c.mark);
        if (version() < 1281)
            u16(0);
    }
    if (version() >= 1281)
        u8(0);
    if (version() >= 854)
        u8(c.unpassable ? 1 : 0);
    if (has(CreaturePaperdoll))
        u8(0);
    if (has(CreatureShader))
        string("");
    if (has(CreatureAttachedEffect))
        u8(0);
    return *this;
}

ServerMessageBuilder& ServerMessageBuilder::thing(const WireThing& thing)
{
    return thing.isCreature ? creature(thing.creature) : item(thing.item);
}

ServerMessageBuilder& ServerMessageBuilder::mappedThing(const WirePosition& pos, uint8_t stackPos)
{
    return position(pos).u8(stackPos);
}

ServerMessageBuilder& ServerMessageBuilder::mappedCreature(uint32_t creatureId)
{
    return u16(0xFFFF).u32(creatureId);
}

void ServerMessageBuilder::tile(const std::vector<WireThing>& things)
{
    if (has(EnvironmentEffect))
        u16(0);
    for (const WireThing& each : things)
        thing(each);
}

// skip: -1 while no tile is open, else the empty tiles since the last one
// written; the marker that ends a tile also skips that many.
void ServerMessageBuilder::describeFloor(int x, int y, int z, int width, int height, int offset, const TileSource& tiles, int& skip)
{
    for (int nx = x + offset; nx < x + offset + width; ++nx) {
        for (int ny = y + offset; ny < y + offset + height; ++ny) {
            m_tileThings.clear();
            if (nx >= 0 && ny >= 0 && nx <= 0xFFFF && ny <= 0xFFFF)
                tiles({ static_cast<uint16_t>(nx), static_cast<uint16_t>(ny), static_cast<uint8_t>(z) }, m_tileThings);
            if (!m_tileThings.empty()) {
                if (skip >= 0)
                    u16(static_cast<uint16_t>(0xFF00 | skip));
                skip = 0;
                tile(m_tileThings);
            } else if (skip == 0xFE) {
                u16(0xFFFF);
                skip = -1;
            } else {
                ++skip;
            }
        }
    }
}

void ServerMessageBuilder::endSkip(int& skip)
{
    if (skip >= 0)
        u16(static_cast<uint16_t>(0xFF00 | skip));
    skip = -1;
}

ServerMessageBuilder& ServerMessageBuilder::mapDescription(int x, int y, int z, int width, int height, const TileSource& tiles)
{
    if (width <= 0 || height <= 0)
        return *this;
    int first = m_floors.seaFloor;
    int last = 0;
    int step = -1;
    if (z > m_floors.seaFloor) {
        first = z - m_floors.awareUndergroundRange;
        last = std::min(z + m_floors.awareUndergroundRange, m_floors.maxZ);
        step = 1;
    }
    int skip = -1;
    for (int nz = first; nz != last + step; nz += step)
        describeFloor(x, y, nz, width, height, z - nz, tiles, skip);
    endSkip(skip);
    return *this;
}

ServerMessageBuilder& ServerMessageBuilder::floorTiles(int x, int y, int z, int width, int height, int offset, const TileSource& tiles)
{
    if (width <= 0 || height <= 0)
        return *this;
    int skip = -1;
    describeFloor(x, y, z, width, height, offset, tiles, skip);
    endSkip(skip);
    return *this;
}

ServerMessageBuilder& ServerMessageBuilder::login(const LoginSuccess& login)
{
    u8(has(LoginPending) ? 0x17 : 0x0A).u32(login.playerId).u16(login.serverBeat);
    if (has(NewSpeedLaw))
        fixedDouble(login.speedA).fixedDouble(login.speedB).fixedDouble(login.speedC);
    if (!has(DynamicBugReporter))
        u8(login.canReportBugs ? 1 : 0);
    if (version() >= 1054)
        u8(0);
    if (version() >= 1058)
        u8(login.flag ? 1 : 0);
    if (has(IngameStore))
        string(login.storeAddress).u16(login.storePackageSize);
    if (version() >= 1281) {
        u8(login.exivaOptions ? 1 : 0);
        if (has(TournamentPackets))
            u8(0);
    }
    return *this;
}

ServerMessageBuilder& ServerMessageBuilder::loginError(std::string_view message)
{
    return u8(0x14).string(message);
}

ServerMessageBuilder& ServerMessageBuilder::fullMap(const WirePosition& center, const AwareRange& range, const TileSource& tiles)
{
    u8(0x64).position(center);
    return mapDescription(center.x - range.left, center.y - range.top, center.z, range.width(), range.height(), tiles);
}

ServerMessageBuilder& ServerMessageBuilder::mapRow(WireDirection side, const WirePosition& center, const AwareRange& range, const TileSource& tiles)
{
    const int x = center.x;
    const int y = center.y;
    switch (side) {
    case WireDirection::North:
        u8(0x65);
        break;
    case WireDirection::East:
        u8(0x66);
        break;
    case WireDirection::South:
        u8(0x67);
        break;
    default:
        u8(0x68);
        break;
    }
    if (has(MapMovePosition))
        position(center);
    switch (side) {
    case WireDirection::North:
        return mapDescription(x - range.left, y - range.top - 1, center.z, range.width(), 1, tiles);
    case WireDirection::East:
        return mapDescription(x + range.right + 1, y - range.top, center.z, 1, range.height(), tiles);
    case WireDirection::South:
        return mapDescription(x - range.left, y + range.bottom + 1, center.z, range.width(), 1, tiles);
    default:
        return mapDescription(x - range.left - 1, y - range.top, center.z, 1, range.height(), tiles);
    }
}

ServerMessageBuilder& ServerMessageBuilder::floorDescription(const WirePosition& center, uint8_t floor, const AwareRange& range, const TileSource& tiles)
{
    u8(0x4B).position(center).u8(floor);
    return floorTiles(center.x - range.left, center.y - range.top, floor, range.width(), range.height(), center.z - floor, tiles);
}

ServerMessageBuilder& ServerMessageBuilder::floorChangeUp(const WirePosition& from, const AwareRange& range, const TileSource& tiles)
{
    u8(0xBE);
    if (has(MapMovePosition))
        position(from);
    const int x = from.x - range.left;
    const int y = from.y - range.top;
    const int z = from.z - 1;
    if (z == m_floors.seaFloor) {
        // The offsets count from the first floor below ground as the client
        // fixes it, whatever the layout says.
        int skip = -1;
        for (int nz = z - m_floors.awareUndergroundRange; nz >= 0; --nz)
            describeFloor(x, y, nz, range.width(), range.height(), 8 - nz, tiles, skip);
        endSkip(skip);
    } else if (z > m_floors.seaFloor) {
        floorTiles(x, y, z - m_floors.awareUndergroundRange, range.width(), range.height(), 3, tiles);
    }
    return *this;
}

ServerMessageBuilder& ServerMessageBuilder::floorChangeDown(const WirePosition& from, const AwareRange& range, const TileSource& tiles)
{
    u8(0xBF);
    if (has(MapMovePosition))
        position(from);
    const int x = from.x - range.left;
    const int y = from.y - range.top;
    const int z = from.z + 1;
    if (z == m_floors.undergroundFloor) {
        int skip = -1;
        for (int nz = z; nz <= z + m_floors.awareUndergroundRange; ++nz)
            describeFloor(x, y, nz, range.width(), range.height(), -1 - (nz - z), tiles, skip);
        endSkip(skip);
    } else if (z > m_floors.undergroundFloor && z < m_floors.maxZ - 1) {
        floorTiles(x, y, z + m_floors.awareUndergroundRange, range.width(), range.height(), -3, tiles);
    }
    return *this;
}

ServerMessageBuilder& ServerMessageBuilder::updateTile(const WirePosition& pos, const std::vector<WireThing>& things)
{
    u8(0x69).position(pos);
    if (!things.empty())
        tile(things);
    return u16(0xFF00);
}

ServerMessageBuilder& ServerMessageBuilder::addThing(const WirePosition& pos, uint8_t stackPos, const WireThing& added)
{
    u8(0x6A).position(pos);
    if (has(TileAddThingWithStackpos))
        u8(stackPos);
    return thing(added);
}

ServerMessageBuilder& ServerMessageBuilder::transformThing(const WirePosition& pos, uint8_t stackPos, const WireThing& replacement)
{
    u8(0x6B).mappedThing(pos, stackPos);
    return thing(replacement);
}

ServerMessageBuilder& ServerMessageBuilder::removeThing(const WirePosition& pos, uint8_t stackPos)
{
    return u8(0x6C).mappedThing(pos, stackPos);
}

ServerMessageBuilder& ServerMessageBuilder::moveCreature(const WirePosition& from, uint8_t stackPos, const WirePosition& to)
{
    return u8(0x6D).mappedThing(from, stackPos).position(to);
}

ServerMessageBuilder& ServerMessageBuilder::turnCreature(const WirePosition& pos, uint8_t stackPos, uint32_t creatureId, WireDirection direction)
{
    WireCreature turned;
    turned.form = WireCreature::Form::Turn;
    turned.id = creatureId;
    turned.direction = direction;
    return transformThing(pos, stackPos, turned);
}

ServerMessageBuilder& ServerMessageBuilder::talk(const Talk& talk)
{
    u8(0xAA);
    if (has(MessageStatements))
        u32(talk.statementId);
    string(talk.name);
    if (talk.statementId != 0 && version() >= 1281)
        u8(0);
    if (has(MessageLevel))
        u16(talk.level);
    u8(talk.mode);
    if (const auto* pos = std::get_if<WirePosition>(&talk.place))
        position(*pos);
    else if (const auto* channel = std::get_if<uint16_t>(&talk.place))
        u16(*channel);
    else if (const auto* report = std::get_if<ReportPlace>(&talk.place))
        u32(report->value);
    return string(talk.text);
}

ServerMessageBuilder& ServerMessageBuilder::textMessage(uint8_t mode, std::string_view text)
{
    return u8(0xB4).u8(mode).string(text);
}

ServerMessageBuilder& ServerMessageBuilder::cancelWalk(WireDirection direction)
{
    return u8(0xB5).u8(static_cast<uint8_t>(direction));
}

ServerMessageBuilder& ServerMessageBuilder::serverPing()
{
    return u8(has(ClientPing) ? 0x1D : 0x1E);
}

ServerMessageBuilder& ServerMessageBuilder::pingAnswer()
{
    return u8(has(ClientPing) ? 0x1E : 0x1D);
}

}
