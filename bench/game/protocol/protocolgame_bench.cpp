// Server messages through ProtocolGame::onRecv as a 772 session gets them,
// over the real map and the loopback world's thing types: the full map (8
// floors of 18 x 14 tiles, 3 things a tile, 20 creatures), the border rows
// of walking north and south, and a creature stepping back and forth. CPU
// time and heap allocations per message; the map and the rows also count
// the objects (tiles and things) they make. The map and a row are also read
// by a plain parser into plain records, in the same program, for the ratio.
#include "worldsession.h"

#include "../../allocations.h"

#include "app/core/eventdispatcher.h"
#include "app/core/logger.h"
#include "game/session/game.h"
#include "game/base/gameconfig.h"
#include "game/kit/capturingprotocolgame.h"
#include "game/kit/gamescript.h"
#include "game/kit/servermessagebuilder.h"
#include "game/kit/worldtypes.h"
#include "game/map/core/map.h"
#include "game/map/core/tile.h"
#include "game/things/types/thingtypemanager.h"
#include "net/gamefeature.h"
#include "net/gamehook.h"
#include "net/inputmessage.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using qentest::ServerMessageBuilder;
using qentest::WireCreature;
using qentest::WireDirection;
using qentest::WireItem;
using qentest::WirePosition;
using qentest::WireThing;

constexpr WirePosition Center{ 100, 100, 7 };
constexpr int Creatures = 20;
constexpr uint32_t FirstCreatureId = 0x40000001;
constexpr size_t Floors = 8;
constexpr size_t FloorTiles = 18 * 14;
constexpr size_t RowTiles = 18;

using Session = protocolbench::WorldSession;

// Ground, two items and, on 20 squares of floor 7 about the centre, a creature.
void worldTile(const WirePosition& pos, std::vector<WireThing>& things)
{
    things.emplace_back(WireItem{ qentest::WorldGrass });
    // Two rows of ten from x 92, the centre among them.
    const int column = pos.x - (Center.x - 8);
    const int row = pos.y - Center.y;
    if (pos.z == Center.z && column >= 0 && column < Creatures / 2 && (row == 0 || row == 1)) {
        const int creature = column + row * (Creatures / 2);
        WireCreature wire;
        wire.id = FirstCreatureId + static_cast<uint32_t>(creature);
        wire.name = "Rat";
        wire.outfit.lookType = 128;
        things.emplace_back(wire);
    }
    things.emplace_back(WireItem{ 100 });
    things.emplace_back(WireItem{ 101 });
}

std::string fullMap()
{
    return ServerMessageBuilder().fullMap(Center, {}, worldTile).bytes();
}

// The creature at the centre steps east and back by its square.
std::string creatureMove(int step)
{
    const WirePosition from{ static_cast<uint16_t>(Center.x + (step & 1)), Center.y, Center.z };
    const WirePosition to{ static_cast<uint16_t>(Center.x + 1 - (step & 1)), Center.y, Center.z };
    return ServerMessageBuilder().moveCreature(from, 1, to).bytes();
}

// The map description of the 772 road as plain records: tile positions,
// item ids and counts, creature records.
struct PlainItem
{
    uint16_t id{ 0 };
    uint8_t count{ 0 };
};

struct PlainCreature
{
    uint32_t removeId{ 0 };
    uint32_t id{ 0 };
    std::string name;
    uint8_t health{ 0 };
    uint8_t direction{ 0 };
    uint8_t lookType{ 0 };
    uint16_t lookTypeEx{ 0 };
    uint8_t colors[4]{};
    uint8_t lightIntensity{ 0 };
    uint8_t lightColor{ 0 };
    uint16_t speed{ 0 };
    uint8_t skull{ 0 };
    uint8_t shield{ 0 };
};

struct PlainTile
{
    uint16_t x{ 0 };
    uint16_t y{ 0 };
    uint8_t z{ 0 };
    uint32_t things{ 0 };
};

class PlainMapParser
{
public:
    // Which item ids carry a count byte, as the loaded types say.
    PlainMapParser()
    {
        const ThingTypeList& items = g_things.getThingTypes(ThingCategoryItem);
        m_counted.resize(items.size());
        for (size_t id = 0; id < items.size(); ++id)
            m_counted[id] = items[id]->isStackable() || items[id]->isFluidContainer() || items[id]->isSplash() ||
                            items[id]->isChargeable();
    }

    // A full map (0x64) or a north or south row (0x65, 0x67) about the
    // centre it is given; false when the bytes do not read whole.
    bool parse(const std::string& bytes, WirePosition center)
    {
        m_at = reinterpret_cast<const uint8_t*>(bytes.data());
        m_end = m_at + bytes.size();
        m_ok = true;
        tiles.clear();
        items.clear();
        creatures.clear();
        const uint8_t opcode = u8();
        int x = center.x - 8;
        int y = center.y - 6;
        int height = 14;
        if (opcode == 0x64) {
            center = { u16(), u16(), u8() };
            x = center.x - 8;
            y = center.y - 6;
        } else {
            y = opcode == 0x65 ? center.y - 7 : center.y + 8;
            height = 1;
        }
        int skip = 0;
        for (int z = 7; z >= 0 && m_ok; --z) {
            const int offset = center.z - z;
            for (int nx = x + offset; nx < x + offset + 18; ++nx) {
                for (int ny = y + offset; ny < y + offset + height; ++ny) {
                    if (skip > 0) {
                        --skip;
                        continue;
                    }
                    skip = tile(nx, ny, z);
                }
            }
        }
        return m_ok && m_at == m_end;
    }

    std::vector<PlainTile> tiles;
    std::vector<PlainItem> items;
    std::vector<PlainCreature> creatures;

private:
    int tile(int x, int y, int z)
    {
        PlainTile& tile = tiles.emplace_back();
        tile.x = static_cast<uint16_t>(x);
        tile.y = static_cast<uint16_t>(y);
        tile.z = static_cast<uint8_t>(z);
        while (m_ok) {
            const uint16_t id = u16();
            if (id >= 0xFF00)
                return id & 0xFF;
            ++tile.things;
            if (id == 0x61)
                creature();
            else
                item(id);
        }
        return 0;
    }

    void item(uint16_t id)
    {
        PlainItem& item = items.emplace_back();
        item.id = id;
        if (id < m_counted.size() && m_counted[id])
            item.count = u8();
    }

    void creature()
    {
        PlainCreature& c = creatures.emplace_back();
        c.removeId = u32();
        c.id = u32();
        const uint16_t length = u16();
        if (static_cast<size_t>(m_end - m_at) < length) {
            m_ok = false;
            return;
        }
        c.name.assign(reinterpret_cast<const char*>(m_at), length);
        m_at += length;
        c.health = u8();
        c.direction = u8();
        c.lookType = u8();
        if (c.lookType != 0) {
            for (uint8_t& color : c.colors)
                color = u8();
        } else {
            c.lookTypeEx = u16();
        }
        c.lightIntensity = u8();
        c.lightColor = u8();
        c.speed = u16();
        c.skull = u8();
        c.shield = u8();
    }

    template<typename T>
    T read()
    {
        T value{};
        if (static_cast<size_t>(m_end - m_at) < sizeof(T)) {
            m_ok = false;
            m_at = m_end;
            return value;
        }
        std::memcpy(&value, m_at, sizeof(T));
        m_at += sizeof(T);
        return value;
    }
    uint8_t u8() { return read<uint8_t>(); }
    uint16_t u16() { return read<uint16_t>(); }
    uint32_t u32() { return read<uint32_t>(); }

    std::vector<bool> m_counted;
    const uint8_t* m_at{ nullptr };
    const uint8_t* m_end{ nullptr };
    bool m_ok{ true };
};

// The plain parser's time and allocations per message over the same bytes,
// and the client's ratio to it.
void reportPlain(benchmark::State& state, const std::vector<std::string>& messages, const std::vector<WirePosition>& centers,
                 size_t expectedTiles, double clientSeconds)
{
    PlainMapParser parser;
    constexpr int Rounds = 200;
    size_t tiles = 0;
    bool whole = true;
    const size_t before = benchheap::allocations.load();
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < Rounds; ++round) {
        for (size_t i = 0; i < messages.size(); ++i) {
            whole &= parser.parse(messages[i], centers[i]);
            tiles += parser.tiles.size();
            benchmark::DoNotOptimize(parser.items.data());
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double total = static_cast<double>(Rounds) * static_cast<double>(messages.size());
    if (!whole || tiles != expectedTiles * Rounds * messages.size())
        state.SkipWithError("the plain parser did not read the messages whole");
    const double plain = seconds / total;
    state.counters["plain time/message"] = benchmark::Counter(plain);
    state.counters["plain allocs/message"] = static_cast<double>(benchheap::allocations.load() - before) / total;
    state.counters["client/plain"] = clientSeconds / plain;
}

// Wall time of one message through the client, over a few rounds of them.
double clientSecondsPerMessage(Session& session, const std::vector<InputMessagePtr>& messages)
{
    constexpr int Rounds = 20;
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < Rounds; ++round)
        for (const InputMessagePtr& message : messages)
            session.receive(message);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return seconds / (Rounds * static_cast<double>(messages.size()));
}

// What the described tiles hold, and the tiles themselves.
size_t mapObjects()
{
    size_t objects = 0;
    for (const TilePtr& tile : g_map.getTiles(-1))
        objects += 1 + static_cast<size_t>(tile->getThingCount());
    return objects;
}

size_t blockCount()
{
    size_t blocks = 0;
    for (int z = 0; z <= g_gameConfig.getMapMaxZ(); ++z)
        blocks += g_map.getBlockCount(static_cast<uint8_t>(z));
    return blocks;
}

void report(benchmark::State& state, size_t allocations, size_t messages)
{
    const double total = static_cast<double>(state.iterations()) * static_cast<double>(messages);
    state.counters["allocs/message"] = static_cast<double>(allocations) / total;
    state.counters["time/message"] = benchmark::Counter(total, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(static_cast<int64_t>(total));
}

void BM_ProtocolGameFullMap(benchmark::State& state)
{
    Session session;
    if (!session.loaded) {
        state.SkipWithError("world types not loaded");
        return;
    }
    const InputMessagePtr message = qentest::serverMessage(fullMap());
    session.receive(message);
    size_t allocations = 0;
    for (auto _ : state) {
        const size_t before = benchheap::allocations.load();
        session.receive(message);
        allocations += benchheap::allocations.load() - before;
    }
    report(state, allocations, 1);
    reportPlain(state, { fullMap() }, { Center }, Floors * FloorTiles, clientSecondsPerMessage(session, { message }));
    state.counters["objects/message"] = static_cast<double>(mapObjects());
    state.counters["bytes"] = message->getMessageSize();
}
BENCHMARK(BM_ProtocolGameFullMap)->Unit(benchmark::kMicrosecond);

void BM_ProtocolGameBorderRows(benchmark::State& state)
{
    Session session;
    if (!session.loaded) {
        state.SkipWithError("world types not loaded");
        return;
    }
    session.receive(qentest::serverMessage(fullMap()));
    // North, then south again from the moved centre: the centre goes back and forth.
    const WirePosition north{ Center.x, static_cast<uint16_t>(Center.y - 1), Center.z };
    const std::vector<std::string> rowBytes = {
        ServerMessageBuilder().mapRow(WireDirection::North, Center, {}, worldTile).bytes(),
        ServerMessageBuilder().mapRow(WireDirection::South, north, {}, worldTile).bytes(),
    };
    const std::vector<InputMessagePtr> rows = { qentest::serverMessage(rowBytes[0]), qentest::serverMessage(rowBytes[1]) };
    for (const InputMessagePtr& row : rows)
        session.receive(row);
    // The north row enters 32 x 32 tile blocks the south row leaves empty,
    // and so dropped: they are made again each time, objects of the row.
    session.receive(rows[0]);
    const size_t blocksNorth = blockCount();
    session.receive(rows[1]);
    const size_t blocksSouth = blockCount();
    const size_t blocksMade = blocksNorth > blocksSouth ? blocksNorth - blocksSouth : 0;
    size_t allocations = 0;
    for (auto _ : state) {
        const size_t before = benchheap::allocations.load();
        for (const InputMessagePtr& row : rows)
            session.receive(row);
        allocations += benchheap::allocations.load() - before;
    }
    report(state, allocations, rows.size());
    reportPlain(state, rowBytes, { Center, north }, Floors * RowTiles, clientSecondsPerMessage(session, rows));
    const double blocksPerRow = static_cast<double>(blocksMade) / static_cast<double>(rows.size());
    state.counters["objects/message"] = static_cast<double>(Floors * RowTiles * (1 + 3)) + blocksPerRow;
}
BENCHMARK(BM_ProtocolGameBorderRows)->Unit(benchmark::kMicrosecond);

void BM_ProtocolGameCreatureMoves(benchmark::State& state)
{
    constexpr int Burst = 100;
    Session session;
    if (!session.loaded) {
        state.SkipWithError("world types not loaded");
        return;
    }
    session.receive(qentest::serverMessage(fullMap()));
    std::vector<InputMessagePtr> moves;
    for (int i = 0; i < Burst; ++i)
        moves.push_back(qentest::serverMessage(creatureMove(i)));
    for (const InputMessagePtr& move : moves)
        session.receive(move);
    size_t allocations = 0;
    for (auto _ : state) {
        const size_t before = benchheap::allocations.load();
        for (const InputMessagePtr& move : moves)
            session.receive(move);
        allocations += benchheap::allocations.load() - before;
    }
    report(state, allocations, Burst);
}
BENCHMARK(BM_ProtocolGameCreatureMoves)->Unit(benchmark::kMicrosecond);

}
