#include "../benchtypes.h"
#include "machineload.h"

#include "app/core/eventdispatcher.h"
#include "game/creatures/creature.h"
#include "game/base/gameconfig.h"
#include "game/objects/item.h"
#include "game/map/core/map.h"
#include "game/map/core/tile.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
const Position Center(1000, 1000, 7);

// A map initialised on the fixture types with its central position set.
struct BenchMap
{
    BenchMap()
    {
        map.init();
        map.setCentralPosition(Center);
    }
    ~BenchMap()
    {
        map.shutdown();
        g_dispatcher.poll();
        g_textDispatcher.poll();
    }
    gamebench::TypesFixture types;
    Map map;
};

void fill(Map& map, int left, int top, int width, int height, int firstFloor, int lastFloor)
{
    for (int z = firstFloor; z <= lastFloor; ++z)
        for (int y = top; y < top + height; ++y)
            for (int x = left; x < left + width; ++x)
                map.addThing(Item::create(100), Position(x, y, static_cast<uint8_t>(z)), -1);
}

enum LookupCase
{
    Hit,
    EmptySlot,
    MissingBlock
};

// Positions of the 18 x 14 area around the centre (hits), of the rest of
// its blocks (empty slots) or far away (no block).
std::vector<Position> lookups(LookupCase kind)
{
    std::vector<Position> out;
    std::mt19937 random(7);
    while (out.size() < 1024) {
        const int dx = static_cast<int>(random() % 18) - 8;
        const int dy = static_cast<int>(random() % 14) - 6;
        if (kind == Hit)
            out.emplace_back(Center.x + dx, Center.y + dy, 7);
        else if (kind == EmptySlot)
            out.emplace_back(Center.x + 12 + dx % 4, Center.y + 10 + dy % 4, 7);
        else
            out.emplace_back(Center.x + 5000 + dx, Center.y + dy, 7);
    }
    return out;
}

// Map::getTile beside a hash map of positions with the same hash.
void BM_MapGetTile(benchmark::State& state)
{
    BenchMap bench;
    fill(bench.map, Center.x - 8, Center.y - 6, 18, 14, 7, 7);
    std::unordered_map<Position, TilePtr, Position::Hasher> reference;
    for (const TilePtr& tile : bench.map.getTiles(7))
        reference.emplace(tile->getPosition(), tile);
    const std::vector<Position> positions = lookups(static_cast<LookupCase>(state.range(0)));

    const auto mapStarted = Clock::now();
    for (auto _ : state)
        for (const Position& position : positions)
            benchmark::DoNotOptimize(bench.map.getTile(position));
    const double mapNs = std::chrono::duration<double, std::nano>(Clock::now() - mapStarted).count();

    const auto started = Clock::now();
    for (int64_t i = 0; i < state.iterations(); ++i) {
        for (const Position& position : positions) {
            const auto it = reference.find(position);
            benchmark::DoNotOptimize(it != reference.end() ? it->second : TilePtr());
        }
    }
    const double referenceNs = std::chrono::duration<double, std::nano>(Clock::now() - started).count();
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(positions.size()));
    state.counters["unordered_map ns/lookup"] = referenceNs / static_cast<double>(state.iterations() * positions.size());
    state.counters["map/unordered_map"] = mapNs / referenceNs;
}
BENCHMARK(BM_MapGetTile)->ArgName("hit0_empty1_missing2")->Arg(Hit)->Arg(EmptySlot)->Arg(MissingBlock);

// The tiles a full view's first description fills: 18 x 14 on 8 floors.
void BM_MapFillArea(benchmark::State& state)
{
    gamebench::TypesFixture types;
    size_t allocations = 0;
    for (auto _ : state) {
        Map map;
        map.init();
        map.setCentralPosition(Center);
        const size_t before = benchheap::allocations.load();
        fill(map, Center.x - 8, Center.y - 6, 18, 14, 0, 7);
        allocations += benchheap::allocations.load() - before;
        map.shutdown();
    }
    g_dispatcher.poll();
    g_textDispatcher.poll();
    gamebench::reportPerCall(state, allocations, 18 * 14 * 8);
}
BENCHMARK(BM_MapFillArea)->Unit(benchmark::kMicrosecond);

// One step east with every floor populated; the new column comes in
// untimed, as the server would describe it.
void BM_MapRemoveUnawareStep(benchmark::State& state)
{
    BenchMap bench;
    const bool cache = state.range(0) != 0;
    g_gameHook.setFeature(Kvc::GameMapCache, cache);
    const int scale = cache ? 4 : 1;
    fill(bench.map, Center.x - 8 * scale, Center.y - 6 * scale, 18 * scale, 14 * scale, 0, 15);
    Position central = Center;
    for (auto _ : state) {
        ++central.x;
        const auto started = Clock::now();
        bench.map.setCentralPosition(central);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - started).count());
        fill(bench.map, central.x + 9 * scale, Center.y - 6 * scale, 1, 14 * scale, 0, 15);
        g_dispatcher.poll();
        g_textDispatcher.poll();
    }
    size_t tiles = 0;
    for (uint8_t z = 0; z <= 15; ++z)
        tiles += bench.map.getTiles(static_cast<int8_t>(z)).size();
    state.counters["tiles kept"] = static_cast<double>(tiles);
    g_gameHook.setFeature(Kvc::GameMapCache, false);
}
BENCHMARK(BM_MapRemoveUnawareStep)->ArgName("mapcache")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The full aware range over floors 0 to 7 with 200 creatures, beside a scan
// of the known creatures by position.
void BM_MapSpectators(benchmark::State& state)
{
    BenchMap bench;
    fill(bench.map, Center.x - 8, Center.y - 6, 18, 15, 0, 7);
    std::mt19937 random(3);
    std::vector<CreaturePtr> known;
    for (uint32_t id = 1; id <= 200; ++id) {
        auto creature = std::make_shared<Creature>();
        creature->setCreatureId(id);
        const Position position(Center.x - 8 + static_cast<int>(random() % 18), Center.y - 6 + static_cast<int>(random() % 14),
                                static_cast<uint8_t>(random() % 8));
        bench.map.storeCreature(creature);
        bench.map.addThing(creature, position, -1);
        known.push_back(creature);
    }
    boost::unordered_flat_map<uint32_t, CreaturePtr> byId;
    for (const CreaturePtr& creature : known)
        byId.emplace(creature->getCreatureId(), creature);

    size_t allocations = 0;
    size_t found = 0;
    const auto spectatorsStarted = Clock::now();
    for (auto _ : state) {
        const size_t before = benchheap::allocations.load();
        found = bench.map.getSpectators(Center, true).size();
        allocations += benchheap::allocations.load() - before;
    }
    const double spectatorsNs = std::chrono::duration<double, std::nano>(Clock::now() - spectatorsStarted).count();

    const AwareRange& range = bench.map.getAwareRangeCounts();
    const auto started = Clock::now();
    for (int64_t i = 0; i < state.iterations(); ++i) {
        std::vector<CreaturePtr> out;
        out.reserve(byId.size());
        for (const auto& [id, creature] : byId) {
            const Position p = creature->getPosition();
            if (p.z <= 7 && p.x >= Center.x - range.left && p.x <= Center.x + range.right && p.y >= Center.y - range.top &&
                p.y <= Center.y + range.bottom)
                out.push_back(creature);
        }
        benchmark::DoNotOptimize(out);
    }
    const double scanNs = std::chrono::duration<double, std::nano>(Clock::now() - started).count();
    state.counters["found"] = static_cast<double>(found);
    state.counters["allocs/call"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
    state.counters["id scan ns/call"] = scanNs / static_cast<double>(state.iterations());
    state.counters["spectators/id scan"] = spectatorsNs / scanNs;
    reportMachineLoad(state);
}
BENCHMARK(BM_MapSpectators)->Unit(benchmark::kMicrosecond);

// One floor of the aware area with 200 creatures, asked with a growing range:
// the cost follows the squares that exist, not the squares the range spans.
void BM_MapSpectatorsInRange(benchmark::State& state)
{
    BenchMap bench;
    fill(bench.map, Center.x - 8, Center.y - 6, 18, 15, 7, 7);
    std::mt19937 random(3);
    for (uint32_t id = 1; id <= 200; ++id) {
        auto creature = std::make_shared<Creature>();
        creature->setCreatureId(id);
        bench.map.storeCreature(creature);
        bench.map.addThing(creature,
                           Position(Center.x - 8 + static_cast<int>(random() % 18), Center.y - 6 + static_cast<int>(random() % 14), 7),
                           -1);
    }
    const int range = static_cast<int>(state.range(0));
    size_t found = 0;
    size_t allocations = 0;
    for (auto _ : state) {
        const size_t before = benchheap::allocations.load();
        found = bench.map.getSpectatorsInRange(Center, false, range, range).size();
        allocations += benchheap::allocations.load() - before;
    }
    state.counters["found"] = static_cast<double>(found);
    state.counters["allocs/call"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MapSpectatorsInRange)->ArgName("range")->Arg(10)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

// What stays allocated in blocks after the player walked 10,000 tiles east,
// the view's area described at every step.
void BM_MapBlockBytesAfterWalk(benchmark::State& state)
{
    for (auto _ : state) {
        BenchMap bench;
        fill(bench.map, Center.x - 8, Center.y - 6, 18, 14, 7, 7);
        Position central = Center;
        for (int step = 0; step < 10000; ++step) {
            ++central.x;
            bench.map.setCentralPosition(central);
            fill(bench.map, central.x + 9, Center.y - 6, 1, 14, 7, 7);
            if (step % 256 == 0)
                g_dispatcher.poll();
        }
        size_t blocks = 0;
        for (uint8_t z = 0; z <= 15; ++z)
            blocks += bench.map.getBlockCount(z);
        state.counters["live blocks"] = static_cast<double>(blocks);
        state.counters["block bytes"] = static_cast<double>(blocks * sizeof(MapBlock));
    }
}
BENCHMARK(BM_MapBlockBytesAfterWalk)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
