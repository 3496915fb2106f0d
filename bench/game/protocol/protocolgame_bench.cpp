// Server messages through ProtocolGame::onRecv as a 772 session gets them,
// over the real map and the loopback world's thing types: the full map (8
// floors of 18 x 14 tiles, 3 things a tile, 20 creatures), the border rows
// of walking north and south, and a creature stepping back and forth. CPU
// time and heap allocations per message; the map and the rows also count
// the objects (tiles and things) and the posted events they make.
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
#include "game/things/thingtypemanager.h"
#include "net/gamefeature.h"
#include "net/gamehook.h"
#include "net/inputmessage.h"

#include <benchmark/benchmark.h>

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
// Beside the text task each cleaned tile posts: for the full map, sent
// again at the same centre, "onMapDescription"; for a row, the map's
// central-position event and its sweep of texts out of range.
constexpr size_t MapEvents = 1;
constexpr size_t RowEvents = 2;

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
    state.counters["objects/message"] = static_cast<double>(mapObjects());
    state.counters["events/message"] = static_cast<double>(Floors * FloorTiles + MapEvents);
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
    const std::vector<InputMessagePtr> rows = {
        qentest::serverMessage(ServerMessageBuilder().mapRow(WireDirection::North, Center, {}, worldTile).bytes()),
        qentest::serverMessage(ServerMessageBuilder().mapRow(WireDirection::South, north, {}, worldTile).bytes()),
    };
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
    const double blocksPerRow = static_cast<double>(blocksMade) / static_cast<double>(rows.size());
    state.counters["objects/message"] = static_cast<double>(Floors * RowTiles * (1 + 3)) + blocksPerRow;
    state.counters["events/message"] = static_cast<double>(Floors * RowTiles + RowEvents);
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
