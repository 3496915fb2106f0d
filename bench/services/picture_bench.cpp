#include "../allocations.h"
#include "../threadseconds.h"
#include "services/fakesources.h"
#include "services/packwriter.h"

#include "graphics/textures/image.h"
#include "services/imagery/blockcache.h"
#include "services/imagery/cachedstacksource.h"
#include "services/imagery/levels.h"
#include "services/imagery/pack.h"
#include "services/imagery/renderregion.h"
#include "services/imagery/scaledspritecache.h"

#include <benchmark/benchmark.h>

#include <map>
#include <stdexcept>
#include <vector>

namespace {

using namespace qen::mapimg;

constexpr int Items = 64;

// 17 x 17 blocks with three items on every tile (a level-7 picture and its
// overhang), 64 item types of one sprite each, sprites of solid colours.
struct DenseFloor
{
    PackPtr pack;
    qentest::MapThings things;
    qentest::FakeSprites sprites;

    static DenseFloor& get()
    {
        static DenseFloor floor;
        return floor;
    }

private:
    DenseFloor()
    {
        std::vector<qentest::PackBlock> blocks;
        for (uint16_t by = 0; by < 17; ++by) {
            for (uint16_t bx = 0; bx < 17; ++bx) {
                std::map<int, std::vector<uint16_t>> tiles;
                for (int t = 0; t < BlockTiles; ++t) {
                    const int x = bx * 64 + t % 64;
                    const int y = by * 64 + t / 64;
                    tiles[t] = { static_cast<uint16_t>(100 + (x + y) % Items), static_cast<uint16_t>(100 + (x * 3 + y) % Items),
                                 static_cast<uint16_t>(100 + (x * y) % Items) };
                }
                blocks.push_back(qentest::packBlock(bx, by, qentest::blockRecord(tiles)));
            }
        }
        const std::string bytes = qentest::packFile(blocks);
        std::string error;
        pack = parsePack(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 100 + Items, error);
        if (!pack)
            throw std::runtime_error(error);
        for (uint32_t id = 0; id < Items; ++id) {
            things.things[100 + id] = qentest::plainThing(id + 1, id % 5 == 0 ? 8 : 0);
            sprites.solid(id + 1, { static_cast<uint8_t>(id * 4), static_cast<uint8_t>(255 - id), 90,
                                    static_cast<uint8_t>(id % 3 == 0 ? 128 : 255) });
        }
    }
};

// CPU time of one picture at a level, its scaled sprites made anew each time
// (cold) or kept (warm); the blocks stay decoded.
void BM_Picture(benchmark::State& state)
{
    DenseFloor& floor = DenseFloor::get();
    const int level = static_cast<int>(state.range(0));
    const bool warm = state.range(1) != 0;
    qen::mapimg::BlockCache blocks(*floor.pack);
    ScaledSpriteCache shared(floor.sprites);
    {
        CachedStackSource stacks(blocks);
        makePicture(pictureKey(7, level, 0, 0), stacks, floor.things, shared);
    }
    double cpu = 0;
    size_t allocations = 0;
    for (auto _ : state) {
        std::unique_ptr<ScaledSpriteCache> cold;
        if (!warm)
            cold = std::make_unique<ScaledSpriteCache>(floor.sprites);
        const size_t before = benchheap::threadAllocations();
        const double start = threadSeconds();
        CachedStackSource stacks(blocks);
        benchmark::DoNotOptimize(makePicture(pictureKey(7, level, 0, 0), stacks, floor.things, warm ? shared : *cold));
        cpu += threadSeconds() - start;
        allocations += benchheap::threadAllocations() - before;
    }
    const double pictures = static_cast<double>(state.iterations());
    state.counters["cpu ms"] = cpu / pictures * 1e3;
    state.counters["allocs/picture"] = static_cast<double>(allocations) / pictures;
}
BENCHMARK(BM_Picture)
    ->ArgNames({ "level", "warm" })
    ->ArgsProduct({ { 0, 3, 5, 6, 7 }, { 0, 1 } })
    ->Unit(benchmark::kMillisecond);

}
