#include "benchfolder.h"
#include "machineload.h"

#include "../../allocations.h"

#include "game/base/gameconfig.h"
#include "game/map/minimap/minimap.h"
#include "game/map/widgets/uiminimap.h"
#include "graphics/drawpool/drawpoolmanager.h"
#include "resources/resourcemanager.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace {

const std::string& folder()
{
    static const std::string& path = [] () -> const std::string& {
        const std::string& made = benchFolder();
        g_minimap.init();
        return made;
    }();
    return path;
}

// Blocks on floor 7 in rows of `perRow`, with runs of colours as terrain has.
void seenBlocks(int count, int perRow)
{
    std::mt19937 random(92);
    for (int b = 0; b < count; ++b) {
        const int left = (b % perRow) * 64;
        const int top = (b / perRow) * 64;
        uint8_t colour = 24;
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                if (random() % 16 == 0)
                    colour = static_cast<uint8_t>(1 + random() % 215);
                const MinimapTileSource tile{ colour, random() % 8 != 0, true, 100 + static_cast<int>(random() % 4) * 50 };
                g_minimap.updateTile(Position(left + x, top + y, 7), &tile);
            }
        }
    }
}

// The 500 blocks of the 25 × 20 view, one tile each repainted: all stale.
void makeViewStale(uint8_t& colour)
{
    colour = static_cast<uint8_t>(colour % 215 + 1);
    const MinimapTileSource tile{ colour, true, true, 100 };
    for (int b = 0; b < 500; ++b)
        g_minimap.updateTile(Position((b % 25) * 64, (b / 25) * 64, 7), &tile);
}

void BM_SaveKvmm5000Blocks(benchmark::State& state)
{
    folder();
    g_minimap.clean();
    seenBlocks(5000, 100);
    for (auto _ : state)
        g_minimap.saveKvmm("/bench.kvmm");
    const auto bytes = std::filesystem::file_size(std::filesystem::path(folder()) / "bench.kvmm");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["file_kB"] = static_cast<double>(bytes) / 1024;
}
BENCHMARK(BM_SaveKvmm5000Blocks)->Unit(benchmark::kMillisecond);

void BM_LoadKvmm5000Blocks(benchmark::State& state)
{
    folder();
    g_minimap.clean();
    seenBlocks(5000, 100);
    g_minimap.saveKvmm("/bench.kvmm");
    const auto bytes = std::filesystem::file_size(std::filesystem::path(folder()) / "bench.kvmm");
    for (auto _ : state) {
        state.PauseTiming();
        g_minimap.clean();
        state.ResumeTiming();
        if (!g_minimap.loadKvmm("/bench.kvmm"))
            state.SkipWithError("load failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_LoadKvmm5000Blocks)->Unit(benchmark::kMillisecond);

// Every block of a 25 × 20 view stale at each draw: the draw rebuilds its
// budget and draws the rest with their old textures. Reports the worst draw
// and the heap allocations per draw; handing the frame on is not timed.
template<typename Draw>
void measureDrawsOverStaleView(benchmark::State& state, const Draw& draw)
{
    DrawPool& pool = *g_drawPool.get(DrawPoolForeground);
    // Every block drawn once, so each has a texture to fall back on, then
    // rebuilt once more, so each keeps the buffer its updates go through.
    uint8_t colour = 1;
    for (int round = 0; round < 2; ++round) {
        if (round > 0)
            makeViewStale(colour);
        for (int i = 0; i < 40; ++i) {
            pool.resetState();
            draw();
            pool.publishFrame();
        }
    }
    double worst = 0;
    size_t allocations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        makeViewStale(colour);
        pool.resetState();
        state.ResumeTiming();
        const size_t before = benchheap::allocations.load();
        const auto start = std::chrono::steady_clock::now();
        draw();
        worst = std::max(worst, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        allocations += benchheap::allocations.load() - before;
        state.PauseTiming();
        pool.publishFrame();
        state.ResumeTiming();
    }
    state.counters["worst_ms"] = worst;
    state.counters["allocs/frame"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());

    // Then frames until every block is rebuilt, and one steady frame.
    for (int i = 0; i < 100 && g_minimap.isRedrawRequested(); ++i) {
        pool.resetState();
        draw();
        pool.publishFrame();
    }
    pool.resetState();
    const size_t before = benchheap::allocations.load();
    draw();
    state.counters["steady allocs/frame"] = static_cast<double>(benchheap::allocations.load() - before);
    pool.publishFrame();
    reportMachineLoad(state);
}

const Rect StaleView(0, 0, 25 * 64, 20 * 64);
const Position StaleViewCamera(25 * 32 - 1, 20 * 32 - 1, 7);

void startStaleView()
{
    folder();
    g_minimap.clean();
    seenBlocks(500, 25);
    g_drawPool.init(32);
    g_drawPool.select(DrawPoolForeground);
}

void stopStaleView()
{
    g_drawPool.resetSelectedPool();
    g_drawPool.terminate();
}

void BM_WorstDrawOver500StaleBlocks(benchmark::State& state)
{
    startStaleView();
    measureDrawsOverStaleView(state, [] { g_minimap.draw(StaleView, StaleViewCamera, 1.0f, Color::black); });
    stopStaleView();
}
BENCHMARK(BM_WorstDrawOver500StaleBlocks)->Unit(benchmark::kMicrosecond);

// A minimap widget's foreground draw over the same view: its own work
// (layout, source choice, repaint request) on top of the minimap's.
void BM_WidgetFrameOver500StaleBlocks(benchmark::State& state)
{
    startStaleView();
    auto widget = std::make_shared<UIMinimap>();
    widget->setRect(StaleView);
    widget->setCameraPosition(StaleViewCamera);
    measureDrawsOverStaleView(state, [&] { widget->drawSelf(DrawPoolForeground); });
    widget->destroy();
    stopStaleView();
}
BENCHMARK(BM_WidgetFrameOver500StaleBlocks)->Unit(benchmark::kMicrosecond);

} // namespace
