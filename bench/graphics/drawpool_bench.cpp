// Recording into draw pools: 20,000 textured rects (5 textures, 3 states)
// and 5,000 interface rects a frame, and an unchanged Foreground rebuilt.
#include "allocationcounter.h"
#include "app/core/clock.h"
#include "graphics/drawpool/drawpoolmanager.h"

#include <benchmark/benchmark.h>

namespace {

struct PresetTexture : Texture
{
    explicit PresetTexture(uint32_t id)
    {
        setId(id);
        updateHash();
        applyParameters();
    }
};

void BM_RecordFrame(benchmark::State& state)
{
    g_drawPool.init(32);
    std::vector<TexturePtr> textures;
    for (uint32_t i = 1; i <= 5; ++i)
        textures.push_back(std::make_shared<PresetTexture>(i));
    const float opacities[3] = { 1.0f, 0.5f, 0.25f };
    DrawPool& map = *g_drawPool.get(DrawPoolMap);
    DrawPool& foreground = *g_drawPool.get(DrawPoolForeground);

    auto frame = [&] {
        g_drawPool.preDraw(DrawPoolMap, [&] {
            DrawPool* pool = g_drawPool.getCurrentPool();
            int n = 0;
            for (int s = 0; s < 3; ++s) {
                pool->setOpacity(opacities[s]);
                for (const auto& texture : textures) {
                    for (int i = 0; i < 20'000 / 15; ++i, ++n)
                        g_drawPool.addTexturedRect(Rect((n % 200) * 4, (n / 200) * 4, 32, 32), texture, Rect(0, 0, 32, 32));
                }
            }
        });
        g_drawPool.preDraw(DrawPoolForeground, [&] {
            for (int i = 0; i < 5'000; ++i)
                g_drawPool.addFilledRect(Rect((i % 100) * 8, (i / 100) * 8, 6, 6), Color(0xFF000000u + static_cast<uint32_t>(i / 50 % 7)));
        });
        map.takeFrame();
        foreground.takeFrame();
    };
    for (int i = 0; i < 20; ++i)
        frame(); // vectors and free lists reach their size

    uint64_t allocations = 0;
    size_t batches = 0;
    for (auto _ : state) {
        const uint64_t before = allocationCount();
        frame();
        allocations += allocationCount() - before;
        batches = map.getDrawingObjects().size() + foreground.getDrawingObjects().size();
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["ns_per_add"] =
        benchmark::Counter(frames * 25'000, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["batches_per_frame"] = static_cast<double>(batches);
    state.counters["allocations_per_frame"] = static_cast<double>(allocations) / frames;
    g_drawPool.terminate();
}
BENCHMARK(BM_RecordFrame)->Unit(benchmark::kMillisecond);

void BM_UnchangedForeground(benchmark::State& state)
{
    g_drawPool.init(32);
    DrawPool& pool = *g_drawPool.get(DrawPoolForeground);
    int64_t micros = 1'000'000;
    size_t built = 0;
    size_t published = 0;
    for (auto _ : state) {
        for (int n = 0; n < 1000; ++n) {
            micros += 1'000; // a build every millisecond
            g_clock.pinForTesting(micros);
            g_clock.update();
            g_drawPool.preDraw(DrawPoolForeground, [] {
                for (int i = 0; i < 2'000; ++i)
                    g_drawPool.addFilledRect(Rect((i % 50) * 10, (i / 50) * 10, 8, 8));
            });
            ++built;
            if (pool.takeFrame())
                ++published;
        }
    }
    state.counters["us_per_build"] =
        benchmark::Counter(static_cast<double>(built), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["discarded_share"] = 1.0 - static_cast<double>(published) / static_cast<double>(built);
    g_clock.pinForTesting(-1);
    g_clock.update();
    g_drawPool.terminate();
}
BENCHMARK(BM_UnchangedForeground)->Unit(benchmark::kMillisecond);

}
