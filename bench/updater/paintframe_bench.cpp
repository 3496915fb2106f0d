// One frame of the updater's progress window, painted in software, at each
// scale (the time column is a frame's; the target at scale 2 is below 20 ms):
// the downloading state with its counts, speed and percent.
#include "../allocations.h"
#include "updater/window/paintframe.h"
#include "updater/window/updaterassets.h"

#include <benchmark/benchmark.h>

namespace {

void BM_PaintFrame(benchmark::State& state)
{
    const int32_t scale = static_cast<int32_t>(state.range(0));
    qen::updater::ProgressState progress;
    progress.phase = 1;
    progress.status = "updater.downloading";
    progress.language = "en";
    progress.done = 12900000;
    progress.total = 47800000;
    progress.speed = 1572864;
    qen::updater::FrameInput input;
    input.scale = scale;
    qen::updater::Canvas canvas;
    if (!qen::updater::paintFrame(progress, input, canvas)) {
        state.SkipWithError("the embedded assets do not load");
        return;
    }
    const size_t before = benchheap::threadAllocations();
    for (auto _ : state) {
        ++input.frameCounter;
        benchmark::DoNotOptimize(qen::updater::paintFrame(progress, input, canvas));
        benchmark::DoNotOptimize(canvas.pixels.data());
    }
    state.counters["allocations/frame"] = benchmark::Counter(
        static_cast<double>(benchheap::threadAllocations() - before) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_PaintFrame)->DenseRange(1, 4)->Unit(benchmark::kMillisecond);

} // namespace
