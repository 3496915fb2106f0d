#include "../benchtypes.h"

#include "game/objects/item.h"
#include "game/kit/recordingdrawtarget.h"
#include "game/base/mapplacement.h"
#include "game/map/core/tile.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

TilePtr tileOf(int things)
{
    auto tile = std::make_shared<Tile>(Position(100, 100, 7));
    for (int i = 0; i < things; ++i)
        tile->addThing(Item::create(100), -1);
    return tile;
}

// One add and one remove on a tile that holds `things` things meanwhile.
void BM_TileAddRemove(benchmark::State& state)
{
    gamebench::TypesFixture types;
    const int things = static_cast<int>(state.range(0));
    const TilePtr tile = tileOf(things - 1);
    const ItemPtr item = Item::create(100);
    tile->addThing(item, -1);
    tile->removeThing(item);
    size_t allocations = 0;
    for (auto _ : state) {
        const size_t before = benchheap::allocations.load();
        tile->addThing(item, -1);
        benchmark::DoNotOptimize(tile->removeThing(item));
        allocations += benchheap::allocations.load() - before;
    }
    gamebench::reportPerCall(state, allocations, 2);
}
BENCHMARK(BM_TileAddRemove)->Arg(1)->Arg(4)->Arg(8)->Arg(11);

void BM_TileTopThings(benchmark::State& state)
{
    gamebench::TypesFixture types;
    const TilePtr tile = tileOf(8);
    size_t allocations = 0;
    for (auto _ : state) {
        const size_t before = benchheap::allocations.load();
        benchmark::DoNotOptimize(tile->getTopThing());
        benchmark::DoNotOptimize(tile->getTopLookThing());
        benchmark::DoNotOptimize(tile->getTopUseThing());
        benchmark::DoNotOptimize(tile->getTopMoveThing());
        benchmark::DoNotOptimize(tile->getTopMultiUseThing());
        allocations += benchheap::allocations.load() - before;
    }
    gamebench::reportPerCall(state, allocations, 5);
}
BENCHMARK(BM_TileTopThings);

void BM_TileDraw(benchmark::State& state)
{
    gamebench::TypesFixture types;
    const TilePtr tile = tileOf(8);
    qentest::RecordingDrawTarget target;
    const MapPlacement placement;
    size_t allocations = 0;
    for (auto _ : state) {
        const size_t before = benchheap::allocations.load();
        tile->draw(placement, Point(320, 320), DrawFlag::Things, nullptr);
        allocations += benchheap::allocations.load() - before;
    }
    gamebench::reportPerCall(state, allocations, 1);
}
BENCHMARK(BM_TileDraw);

}
