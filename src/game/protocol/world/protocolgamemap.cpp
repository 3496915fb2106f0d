#include "game/protocol/core/protocolgame.h"
#include "game/protocol/core/protocolgameitemrecord.h"

#include "app/core/eventdispatcher.h"
#include "app/core/logger.h"
#include "app/stdext/exception.h"
#include "game/session/game.h"
#include "game/base/gameconfig.h"
#include "game/luavalues/gameluavalues.h"
#include "game/creatures/localplayer.h"
#include "game/map/core/map.h"
#include "game/map/core/thinglist.h"
#include "game/objects/item.h"
#include "net/gamefeature.h"
#include "net/inputmessage.h"
#include "script/luaglobalfield.h"

#include <algorithm>
#include <array>

namespace {

constexpr uint16_t TileEnd = 0xFF00;
// A tile never holds more entries than a stack position byte can name.
constexpr int MaxTileEntries = 256;
// The offsets of a floor change are fixed whatever the floor settings say.
constexpr int SurfaceOffsetBase = 8;
constexpr int UndergroundOffset = 3;
// Thing ids that start a creature; any other is an item.
constexpr uint16_t FirstCreatureThingId = 97;
constexpr uint16_t LastCreatureThingId = 99;

// Widths and heights are counted in 8 bits, as the server counts them.
int widthOf(const AwareRange& range)
{
    return static_cast<uint8_t>(range.left + range.right + 1);
}

int heightOf(const AwareRange& range)
{
    return static_cast<uint8_t>(range.top + range.bottom + 1);
}

void postGameEvent(const char* name)
{
    g_dispatcher.addEvent([name] { g_lua.callGlobalField("g_game", name); });
}

// Whether a square may be read as plain records before it is cleaned. What
// it depends on only a script changes, and none runs while squares are
// read that way.
struct PlainSquares
{
    PlainSquares() { settle(); }
    void settle()
    {
        allowed = !g_game.isTileThingLuaCallback() && ProtocolGame::itemsCarryIdAndCountOnly() &&
                  !g_game.getFeature(Kvc::GameEnvironmentEffect);
        maxThings = g_gameConfig.getTileMaxThings();
    }

    bool allowed{ false };
    int maxThings{ 0 };
};

// A square of plain items up to its end, read before the square is cleaned
// and put down in one step with the clean: its skip count. For anything
// else (a creature, another kind of item, more than the tile holds, a
// clean that may run a script, a message cut short) -1 with the read
// position back where it was: the square is then cleaned first and read
// again as it always is, so that nothing can tell the two ways apart.
int readPlainSquare(ProtocolGame& protocol, InputMessage& in, const Position& position, int maxThings)
{
    const uint32_t start = in.getReadPos();
    std::array<ItemRecord, ThingList::RecordCapacity> records;
    size_t count = 0;
    try {
        for (int stackPos = 0; stackPos <= maxThings && count < records.size(); ++stackPos) {
            const uint16_t next = in.peekU16();
            if (next >= TileEnd) {
                in.skipBytes(2);
                if (count == 0) {
                    g_map.cleanTile(position);
                    return next & 0xFF;
                }
                if (g_map.replaceWithRecords(position, std::span(records.data(), count)))
                    return next & 0xFF;
                break;
            }
            if (next == 0 || (next >= FirstCreatureThingId && next <= LastCreatureThingId))
                break;
            in.skipBytes(2);
            if (!protocol.getItemRecord(in, next, records[count]))
                break;
            ++count;
        }
    } catch (...) {
        // Read again after the clean, the read throws where it did.
    }
    in.setReadPos(start);
    return -1;
}

}

int ProtocolGame::setTileDescription(const InputMessagePtr& message, const Position& position)
{
    TileItems items(m_tileItems);
    return describeTile(message, position, items.list);
}

int ProtocolGame::describeTile(const InputMessagePtr& message, const Position& position, std::vector<ItemPtr>& list)
{
    g_map.cleanTile(position);
    InputMessage& in = *message;
    // Scripts told of each thing see them come one at a time.
    const bool together = !g_game.isTileThingLuaCallback();
    // Only onto an empty stack: a creature ends the records' run.
    bool plainItems = together && itemsCarryIdAndCountOnly();
    const int maxThings = g_gameConfig.getTileMaxThings();
    // Items read in a row go onto the tile together. Whatever may run a
    // script (a creature, a log line) first puts down the items before it,
    // and so does a message cut short: the tile ends as one by one.
    // A row of plain items is read as records, the tile's own form for
    // them; the first item of another kind turns the row into items.
    int firstItem = 0;
    std::array<ItemRecord, ThingList::RecordCapacity> records;
    size_t recordCount = 0;
    const auto putItems = [&] {
        if (recordCount != 0) {
            g_map.addItemRecords(position, std::span(records.data(), recordCount), static_cast<int16_t>(firstItem));
            recordCount = 0;
            return;
        }
        if (list.empty())
            return;
        g_map.addItems(position, list, static_cast<int16_t>(firstItem));
        list.clear();
    };
    int skip = 0;
    try {
        // Each value below is taken past once peeked: the peek has checked
        // that its bytes are there. An environment effect can only be the
        // first entry.
        int stackPos = 0;
        if (g_game.getFeature(Kvc::GameEnvironmentEffect)) {
            const uint16_t first = in.peekU16();
            in.skipBytes(2);
            if (first >= TileEnd)
                return first & 0xFF;
            stackPos = 1;
        }
        for (; stackPos < MaxTileEntries; ++stackPos) {
            const uint16_t next = in.peekU16();
            if (next >= TileEnd) {
                in.skipBytes(2);
                skip = next & 0xFF;
                break;
            }
            if (stackPos > maxThings) [[unlikely]] {
                putItems();
                g_logger.traceError("ProtocolGame::setTileDescription: too many things, pos={}, stackpos={}", position, stackPos);
            }
            if (next == 0 || (next >= FirstCreatureThingId && next <= LastCreatureThingId)) [[unlikely]] {
                putItems();
                const ThingPtr thing = getThing(message);
                if (thing && thing->isLocalPlayer())
                    std::static_pointer_cast<LocalPlayer>(thing)->clearPreWalks();
                g_map.addThing(thing, position, static_cast<int16_t>(stackPos));
                plainItems = false;
                continue;
            }
            in.skipBytes(2);
            if (list.empty() && recordCount == 0)
                firstItem = stackPos;
            if (plainItems && list.empty() && recordCount < records.size() && getItemRecord(in, next, records[recordCount])) {
                ++recordCount;
                continue;
            }
            for (size_t i = 0; i < recordCount; ++i)
                list.push_back(Item::fromReadRecord(records[i]));
            recordCount = 0;
            list.push_back(getItem(message, next));
            if (!together) [[unlikely]]
                putItems();
        }
    } catch (...) {
        putItems();
        throw;
    }
    // Most squares end on their records: put down without the round trip.
    if (recordCount != 0) {
        g_map.addItemRecords(position, std::span(records.data(), recordCount), static_cast<int16_t>(firstItem));
        return skip;
    }
    putItems();
    return skip;
}

int ProtocolGame::setFloorDescription(const InputMessagePtr& message, int x, int y, int z, int width, int height, int offset,
                                      int skip)
{
    const Map::DescriptionBatch batch(g_map);
    // One list for the floor's tiles: each leaves it empty.
    TileItems items(m_tileItems);
    PlainSquares plain;
    for (int nx = x + offset; nx < x + offset + width; ++nx) {
        for (int ny = y + offset; ny < y + offset + height; ++ny) {
            const Position position(nx, ny, static_cast<uint8_t>(z));
            if (skip == 0 && plain.allowed) {
                const int next = readPlainSquare(*this, *message, position, plain.maxThings);
                if (next >= 0) {
                    skip = next;
                    continue;
                }
            }
            if (skip > 0) {
                g_map.cleanTile(position);
                --skip;
            } else {
                skip = describeTile(message, position, items.list);
            }
            // Either may have run scripts.
            plain.settle();
        }
    }
    return skip;
}

void ProtocolGame::setMapDescription(const InputMessagePtr& message, int x, int y, int z, int width, int height)
{
    if (width <= 0)
        return;
    const Map::DescriptionBatch batch(g_map);
    const int seaFloor = g_gameConfig.getMapSeaFloor();
    int skip = 0;
    if (z > seaFloor) {
        const int range = g_gameConfig.getMapAwareUndergroundFloorRange();
        const int last = std::min(z + range, static_cast<int>(g_gameConfig.getMapMaxZ()));
        for (int nz = z - range; nz <= last; ++nz)
            skip = setFloorDescription(message, x, y, nz, width, height, z - nz, skip);
    } else {
        for (int nz = seaFloor; nz >= 0; --nz)
            skip = setFloorDescription(message, x, y, nz, width, height, z - nz, skip);
    }
}

Position ProtocolGame::centreMapOn(const Position& position)
{
    const Position oldPosition = m_localPlayer ? m_localPlayer->getPosition() : Position();
    // Until the first map the player stands nowhere: the map places it.
    if (!m_mapKnown && m_localPlayer)
        m_localPlayer->setPosition(position);
    g_map.setCentralPosition(position);
    return oldPosition;
}

void ProtocolGame::announceMap(const Position& position, const Position& oldPosition)
{
    if (!m_mapKnown) {
        postGameEvent("onMapKnown");
        m_mapKnown = true;
    }
    postGameEvent("onMapDescription");
    raiseTeleport(position, oldPosition);
}

void ProtocolGame::raiseTeleport(const Position& newPosition, const Position& oldPosition)
{
    g_lua.callGlobalField("g_game", "onTeleport", m_localPlayer, newPosition, oldPosition);
}

void ProtocolGame::parseMapDescription(const InputMessagePtr& message)
{
    const Position position = getPosition(message);
    const Position oldPosition = centreMapOn(position);
    const AwareRange& range = g_map.getAwareRangeCounts();
    setMapDescription(message, position.x - range.left, position.y - range.top, position.z, widthOf(range), heightOf(range));
    announceMap(position, oldPosition);
}

Position ProtocolGame::getMapMovePosition(const InputMessagePtr& message) const
{
    return g_game.getFeature(Kvc::GameMapMovePosition) ? getPosition(message) : g_map.getCentralPosition();
}

void ProtocolGame::parseMapTopRow(const InputMessagePtr& message)
{
    Position position = getMapMovePosition(message);
    const AwareRange& range = g_map.getAwareRangeCounts();
    setMapDescription(message, position.x - range.left, position.y - range.top - 1, position.z, widthOf(range), 1);
    --position.y;
    g_map.setCentralPosition(position);
}

void ProtocolGame::parseMapRightRow(const InputMessagePtr& message)
{
    Position position = getMapMovePosition(message);
    const AwareRange& range = g_map.getAwareRangeCounts();
    setMapDescription(message, position.x + range.right + 1, position.y - range.top, position.z, 1, heightOf(range));
    ++position.x;
    g_map.setCentralPosition(position);
}

void ProtocolGame::parseMapBottomRow(const InputMessagePtr& message)
{
    Position position = getMapMovePosition(message);
    const AwareRange& range = g_map.getAwareRangeCounts();
    setMapDescription(message, position.x - range.left, position.y + range.bottom + 1, position.z, widthOf(range), 1);
    ++position.y;
    g_map.setCentralPosition(position);
}

void ProtocolGame::parseMapLeftRow(const InputMessagePtr& message)
{
    Position position = getMapMovePosition(message);
    const AwareRange& range = g_map.getAwareRangeCounts();
    setMapDescription(message, position.x - range.left - 1, position.y - range.top, position.z, 1, heightOf(range));
    --position.x;
    g_map.setCentralPosition(position);
}

void ProtocolGame::parseFloorDescription(const InputMessagePtr& message)
{
    const Position position = getPosition(message);
    const uint8_t floor = message->getU8();
    if (floor == position.z)
        announceMap(position, centreMapOn(position));
    // An aware range 0 wide or high in 8 bits reads nothing.
    setFloorInView(message, position, floor, position.z - floor, 0);
}

int ProtocolGame::setFloorInView(const InputMessagePtr& message, const Position& position, int floor, int offset, int skip)
{
    const AwareRange& range = g_map.getAwareRangeCounts();
    return setFloorDescription(message, position.x - range.left, position.y - range.top, floor, widthOf(range), heightOf(range),
                               offset, skip);
}

void ProtocolGame::parseFloorChangeUp(const InputMessagePtr& message)
{
    Position position = getMapMovePosition(message);
    // Above the top floor there is nothing to describe, and nowhere to go.
    if (position.z == 0 || position.z > g_gameConfig.getMapMaxZ())
        throw stdext::exception("ProtocolGame: floor change out of range");
    --position.z;

    const int z = position.z;
    const int seaFloor = g_gameConfig.getMapSeaFloor();
    const int awareRange = g_gameConfig.getMapAwareUndergroundFloorRange();
    if (z == seaFloor) {
        int skip = 0;
        for (int nz = z - awareRange; nz >= 0; --nz)
            skip = setFloorInView(message, position, nz, SurfaceOffsetBase - nz, skip);
    } else if (z > seaFloor) {
        setFloorInView(message, position, z - awareRange, UndergroundOffset, 0);
    }

    const Position central(position.x + 1, position.y + 1, position.z);
    g_map.setCentralPosition(central);
    raiseTeleport(central, position);
}

void ProtocolGame::parseFloorChangeDown(const InputMessagePtr& message)
{
    Position position = getMapMovePosition(message);
    const int maxZ = g_gameConfig.getMapMaxZ();
    // Below the bottom floor there is nothing to describe, and nowhere to go.
    if (position.z >= maxZ)
        throw stdext::exception("ProtocolGame: floor change out of range");
    ++position.z;

    const int z = position.z;
    const int undergroundFloor = g_gameConfig.getMapUndergroundFloorRange();
    const int awareRange = g_gameConfig.getMapAwareUndergroundFloorRange();
    if (z == undergroundFloor) {
        int skip = 0;
        for (int nz = z; nz <= z + awareRange; ++nz)
            skip = setFloorInView(message, position, nz, -1 - (nz - z), skip);
    } else if (z > undergroundFloor && z < maxZ - 1) {
        setFloorInView(message, position, z + awareRange, -UndergroundOffset, 0);
    }

    const Position central(position.x - 1, position.y - 1, position.z);
    g_map.setCentralPosition(central);
    raiseTeleport(central, position);
}
