// The minimap's imagery draw over a panning camera with every picture in
// view resident, beside the classic minimap's draw of the same views: thread
// CPU per draw (p50, p95) and heap allocations per draw.
#include "../allocations.h"
#include "../threadseconds.h"
#include "imageryassets.h"
#include "services/packwriter.h"

#include "app/core/eventdispatcher.h"
#include "app/core/threadpool.h"
#include "game/map/minimap/minimap.h"
#include "graphics/drawpool/drawpool.h"
#include "graphics/drawpool/drawpoolmanager.h"
#include "services/imagery/mapimagery.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

const Rect View(10, 10, 182, 182);
constexpr float Scale = 2.0f;
const Color Tint(255, 255, 255);

// Floor 7 over 16 x 16 blocks (tiles 0 to 1,023), a stack on every third
// tile; the classic minimap has seen the same square.
std::string floorPack()
{
    std::mt19937 random(147);
    std::vector<qentest::PackBlock> blocks;
    for (uint16_t by = 0; by < 16; ++by) {
        for (uint16_t bx = 0; bx < 16; ++bx) {
            std::map<int, std::vector<uint16_t>> tiles;
            for (int t = 0; t < 64 * 64; t += 3)
                tiles[t] = { static_cast<uint16_t>(imagerybench::FirstItem + random() % 1000),
                             static_cast<uint16_t>(imagerybench::FirstItem + random() % 1000) };
            blocks.push_back(qentest::packBlock(bx, by, qentest::blockRecord(tiles), 1));
        }
    }
    return qentest::packFile(blocks);
}

void seeClassicTiles()
{
    for (int y = 300; y < 700; ++y) {
        for (int x = 300; x < 900; ++x) {
            const MinimapTileSource tile{ static_cast<uint8_t>(1 + (x / 7 + y / 5) % 200), true, true, 100 };
            g_minimap.updateTile(Position(x, y, 7), &tile);
        }
    }
}

// Eastward by a tile a draw with a slow north-south sway, 256 views.
std::vector<Position> panPath()
{
    std::vector<Position> path;
    for (int step = 0; step < 256; ++step)
        path.emplace_back(400 + step, 500 + (step / 8) % 24, 7);
    return path;
}

DrawPool& startFrame()
{
    DrawPool& pool = *g_drawPool.get(DrawPoolForeground);
    pool.publishFrame();
    pool.resetState();
    return pool;
}

double percentile(std::vector<double> samples, double fraction)
{
    if (samples.empty())
        return 0;
    const size_t index = std::min(samples.size() - 1, static_cast<size_t>(fraction * static_cast<double>(samples.size())));
    std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(index), samples.end());
    return samples[index];
}

void BM_DrawMinimapPanning(benchmark::State& state)
{
    imagerybench::assetsFolder();
    g_mainDispatcher.init();
    g_minimap.init();
    seeClassicTiles();
    g_drawPool.init(32);
    g_drawPool.select(DrawPoolForeground);
    MapImagery imagery;
    std::string error;
    if (!imagery.loadFloor(7, floorPack(), error))
        throw std::runtime_error(error);

    // Warm: the sources built, every picture along the path painted and drawn once.
    const std::vector<Position> path = panPath();
    for (int round = 0; round < 3; ++round) {
        for (const Position& camera : path) {
            startFrame();
            imagery.drawMinimap(View, camera, Scale, Tint, 0);
            g_threadPool->wait();
            g_mainDispatcher.poll();
        }
    }
    const int jobsBefore = imagery.stats().at("jobs");

    std::vector<double> imagerySamples, classicSamples;
    size_t imageryAllocations = 0, classicAllocations = 0;
    size_t step = 0;
    for (auto _ : state) {
        const Position& camera = path[step++ % path.size()];
        startFrame();
        size_t before = benchheap::threadAllocations();
        double start = threadSeconds();
        imagery.drawMinimap(View, camera, Scale, Tint, 0);
        imagerySamples.push_back(threadSeconds() - start);
        imageryAllocations += benchheap::threadAllocations() - before;

        startFrame();
        before = benchheap::threadAllocations();
        start = threadSeconds();
        g_minimap.draw(View, camera, Scale, Tint);
        classicSamples.push_back(threadSeconds() - start);
        classicAllocations += benchheap::threadAllocations() - before;
    }
    if (imagery.stats().at("jobs") != jobsBefore)
        state.SkipWithError("pictures were painted while timed: the warm-up missed some");

    const double draws = static_cast<double>(state.iterations());
    const double imageryP95 = percentile(imagerySamples, 0.95) * 1e6;
    const double classicP95 = percentile(classicSamples, 0.95) * 1e6;
    state.counters["imagery p50 us"] = percentile(imagerySamples, 0.5) * 1e6;
    state.counters["imagery p95 us"] = imageryP95;
    state.counters["imagery allocs/draw"] = static_cast<double>(imageryAllocations) / draws;
    state.counters["classic p50 us"] = percentile(classicSamples, 0.5) * 1e6;
    state.counters["classic p95 us"] = classicP95;
    state.counters["classic allocs/draw"] = static_cast<double>(classicAllocations) / draws;
    state.counters["p95 ratio"] = classicP95 > 0 ? imageryP95 / classicP95 : 0;
    state.counters["resident"] = imagery.stats().at("resident");

    imagery.clear();
    g_mainDispatcher.poll();
    g_drawPool.resetSelectedPool();
    g_drawPool.terminate();
    g_minimap.clean();
}
BENCHMARK(BM_DrawMinimapPanning)->Unit(benchmark::kMicrosecond)->Iterations(2048);

}
