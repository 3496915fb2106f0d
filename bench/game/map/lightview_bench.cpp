#include "../../allocations.h"

#include "game/map/view/lightview.h"
#include "graphics/drawpool/drawpool.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double nanosSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

// The light pass as written down: every tile tests every source.
void plainUpdate(const Size& size, int tile, const std::vector<LightView::LightSource>& sources, std::vector<uint8_t>& out)
{
    uint8_t* texel = out.data();
    for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x, texel += 4) {
            uint8_t rgb[3] = { 0, 0, 0 };
            const int cx = x * tile + tile / 2;
            const int cy = y * tile + tile / 2;
            for (const auto& source : sources) {
                const double dx = cx - source.position.x;
                const double dy = cy - source.position.y;
                const double d2 = dx * dx + dy * dy;
                const double reach = static_cast<double>(tile) * source.light.intensity;
                if (d2 > reach * reach)
                    continue;
                float s = static_cast<float>((source.light.intensity - std::sqrt(d2) / tile) * static_cast<double>(0.2f));
                if (s < 0.01f)
                    continue;
                s = std::min(s, 1.0f);
                const int c = source.light.color;
                const double color[3] = { (c / 36) * 51 / 255.0, ((c / 6) % 6) * 51 / 255.0, (c % 6) * 51 / 255.0 };
                for (int i = 0; i < 3; ++i)
                    rgb[i] = std::max(rgb[i], static_cast<uint8_t>(color[i] * s * 255));
            }
            texel[0] = rgb[0];
            texel[1] = rgb[1];
            texel[2] = rgb[2];
            texel[3] = 255;
        }
    }
}

// Sources scattered over the view with intensities 1 to 6 and random colours.
void addSources(LightView& view, int count)
{
    std::mt19937 random(83);
    const Size size = view.getSize();
    const int tile = view.getTileSize();
    std::uniform_int_distribution<int> x(0, size.width * tile - 1);
    std::uniform_int_distribution<int> y(0, size.height * tile - 1);
    std::uniform_int_distribution<int> intensity(1, 6);
    std::uniform_int_distribution<int> color(1, 215);
    for (int i = 0; i < count; ++i)
        view.addLightSource(Point(x(random), y(random)), Light(static_cast<uint8_t>(intensity(random)), static_cast<uint8_t>(color(random))));
}

// updatePixels beside the plain loop over every source, on the same sources.
void BM_LightUpdatePixels(benchmark::State& state)
{
    const Size size(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    auto pool = DrawPool::create(DrawPoolLight);
    LightView view(size, pool.get());
    view.setDark(true);
    view.setGlobalColor(Color::black);
    addSources(view, static_cast<int>(state.range(2)));
    std::vector<uint8_t> plain(static_cast<size_t>(size.width) * size.height * 4);

    double viewNanos = 0;
    double plainNanos = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        view.updatePixels();
        viewNanos += nanosSince(start);
        start = Clock::now();
        plainUpdate(size, view.getTileSize(), view.getSources(), plain);
        plainNanos += nanosSince(start);
        benchmark::DoNotOptimize(view.getPixels().data());
        benchmark::DoNotOptimize(plain.data());
    }
    if (plain != view.getPixels())
        state.SkipWithError("the two loops disagree");
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["view_us"] = viewNanos / iterations / 1000;
    state.counters["plain_us"] = plainNanos / iterations / 1000;
    state.counters["plain/view"] = plainNanos / viewNanos;
    state.counters["sources"] = static_cast<double>(view.getSources().size());
}
BENCHMARK(BM_LightUpdatePixels)
    ->ArgNames({ "w", "h", "sources" })
    ->Args({ 19, 15, 10 })
    ->Args({ 19, 15, 100 })
    ->Args({ 19, 15, 500 })
    ->Args({ 243, 243, 10 })
    ->Args({ 243, 243, 100 })
    ->Args({ 243, 243, 500 })
    ->Unit(benchmark::kMicrosecond);

// Whole light frames with the same lights: texels are computed once, and a
// steady frame allocates nothing.
void BM_LightSteadyFrame(benchmark::State& state)
{
    const Size size(19, 15);
    auto pool = DrawPool::create(DrawPoolLight);
    LightView view(size, pool.get());
    view.setDark(true);
    const auto frame = [&] {
        pool->resetState();
        view.clear();
        addSources(view, static_cast<int>(state.range(0)));
        view.draw(Rect(0, 0, 608, 480), Rect(0, 0, 608, 480));
        pool->publishFrame();
    };
    for (int i = 0; i < 3; ++i)
        frame();
    const uint64_t computedBefore = view.getComputedFrames();
    size_t allocations = 0;
    for (auto _ : state) {
        const size_t before = benchheap::allocations.load();
        frame();
        allocations += benchheap::allocations.load() - before;
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["skipped_%"] = 100.0 * (1.0 - static_cast<double>(view.getComputedFrames() - computedBefore) / iterations);
    state.counters["allocs/frame"] = static_cast<double>(allocations) / iterations;
}
BENCHMARK(BM_LightSteadyFrame)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

} // namespace
