// Replay of a Foreground of 2,000 textured quads with and without the atlas
// (draw calls, CPU time of draw, allocations once warm), and placing and
// flushing 2,000 new 32 x 32 textures. Needs a display.
#include "allocationcounter.h"
#include "glstartup.h"
#include "app/core/eventdispatcher.h"
#include "app/platform/platformwindow.h"
#include "graphics/drawpool/drawpoolmanager.h"
#include "graphics/painter/glcounters.h"
#include "graphics/painter/graphics.h"
#include "graphics/painter/painter.h"

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

namespace {


std::vector<TexturePtr> makeTextures(size_t count, bool atlasCached)
{
    std::vector<TexturePtr> textures;
    for (size_t i = 0; i < count; ++i) {
        std::vector<uint32_t> pixels(32 * 32, 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8));
        auto texture = std::make_shared<Texture>(std::make_shared<Image>(Size(32, 32), 4, reinterpret_cast<uint8_t*>(pixels.data())));
        if (atlasCached)
            texture->applyParameters();
        texture->create();
        textures.push_back(texture);
    }
    return textures;
}

void replay(benchmark::State& state, bool atlas)
{
    if (!startGraphics()) {
        state.SkipWithError("no display");
        return;
    }
    g_drawPool.init(32);
    const Size size(800, 600);
    g_graphics.resize(size);
    DrawPool& pool = *g_drawPool.get(DrawPoolForeground);
    pool.resizeFrameBuffer(size);
    const auto textures = makeTextures(50, atlas);
    auto build = [&] {
        pool.repaint();
        g_drawPool.preDraw(DrawPoolForeground, [&] {
            for (int i = 0; i < 2000; ++i)
                g_drawPool.addTexturedRect(Rect((i % 40) * 20, (i / 40) * 12, 16, 16), textures[static_cast<size_t>(i) % textures.size()],
                                           Rect(0, 0, 32, 32));
        });
    };
    for (int i = 0; i < 5; ++i) {
        build();
        g_drawPool.draw();
    }
    glFinish();
    double drawSeconds = 0;
    uint64_t allocations = 0;
    GlCounters::reset();
    for (auto _ : state) {
        state.PauseTiming();
        build();
        state.ResumeTiming();
        const uint64_t before = allocationCount();
        const auto start = std::chrono::steady_clock::now();
        g_drawPool.draw();
        drawSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        allocations += allocationCount() - before;
    }
    glFinish();
    const double frames = static_cast<double>(state.iterations());
    state.counters["draw_calls_per_frame"] = static_cast<double>(GlCounters::get().drawCalls) / frames;
    state.counters["cpu_ms_of_draw"] = drawSeconds * 1000 / frames;
    state.counters["allocations_per_frame"] = static_cast<double>(allocations) / frames;
    g_drawPool.terminate();
    g_mainDispatcher.poll();
}

void BM_Replay2000QuadsWithAtlas(benchmark::State& state)
{
    replay(state, true);
}
BENCHMARK(BM_Replay2000QuadsWithAtlas)->Unit(benchmark::kMillisecond);

void BM_Replay2000QuadsWithoutAtlas(benchmark::State& state)
{
    replay(state, false);
}
BENCHMARK(BM_Replay2000QuadsWithoutAtlas)->Unit(benchmark::kMillisecond);

void BM_PlaceAndFlush2000Textures(benchmark::State& state)
{
    if (!startGraphics()) {
        state.SkipWithError("no display");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        const auto textures = makeTextures(2000, true);
        TextureAtlas atlas(1, 2048, true);
        state.ResumeTiming();
        for (const auto& texture : textures)
            atlas.addTexture(texture);
        atlas.flush();
        glFinish();
        state.PauseTiming();
        g_mainDispatcher.poll();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlaceAndFlush2000Textures)->Unit(benchmark::kMillisecond)->Iterations(3);

}
