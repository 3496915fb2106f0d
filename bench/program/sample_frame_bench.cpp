// Frame cost of the sample's main window, loaded by the sample's own
// scripts, at 60 frames a second: CPU time to build the Foreground pool (the
// interface drawn into it) and to replay it on the main thread, GL draw
// calls and heap allocations per frame once warm. With the sparks running
// every frame is a new picture; with the window unchanged most frames build
// nothing and the main thread shows the pool's frame buffer again (one
// quad), until the pool's refresh period lets a frame through. The time
// column is the CPU time of build and replay per frame. Needs a display.
#include "samplesession.h"

#include "../allocationcounter.h"
#include "../threadseconds.h"
#include "graphics/painter/glcounters.h"

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

using samplebench::Session;

constexpr int64_t FrameMicros = 16'667;
// Ten seconds of the sample: the pool's recycled buffers reach the sizes
// its batches need.
constexpr int WarmUpFrames = 600;

uint64_t allocations()
{
    return benchheap::allocations.load(std::memory_order_relaxed);
}

struct FrameTotals
{
    uint64_t frames{ 0 };
    uint64_t builds{ 0 };
    uint64_t newFrames{ 0 }; // a published frame replayed into the frame buffer
    double buildSeconds{ 0 };
    double newFrameSeconds{ 0 };
    double reusedFrameSeconds{ 0 };
    uint64_t newFrameDrawCalls{ 0 };
    uint64_t reusedFrameDrawCalls{ 0 };
    uint64_t batches{ 0 };
    uint64_t buildAllocations{ 0 };
    uint64_t replayAllocations{ 0 };
};

// One frame as the two loops make it, both on this thread: the processing
// side polls (with animate, the particles step too) and builds the
// Foreground when the pool lets it; the main thread draws the pools,
// swaps and polls. Returns the CPU seconds of build and replay.
double frame(Session& session, bool animate, FrameTotals& totals)
{
    session.advance(FrameMicros);
    if (animate)
        g_app.poll();
    else
        g_app.Application::poll();

    DrawPool& pool = *g_drawPool.get(DrawPoolForeground);
    double buildSeconds = 0;
    if (!pool.isFrameReady() && pool.canRepaint()) {
        const uint64_t before = allocations();
        const double start = threadSeconds();
        g_ui.render(DrawPoolForeground);
        buildSeconds = threadSeconds() - start;
        totals.buildAllocations += allocations() - before;
        totals.buildSeconds += buildSeconds;
        ++totals.builds;
    }

    const bool newFrame = pool.isFrameReady();
    const uint64_t drawCalls = GlCounters::get().drawCalls;
    const uint64_t before = allocations();
    const double start = threadSeconds();
    g_drawPool.draw();
    const double replaySeconds = threadSeconds() - start;
    totals.replayAllocations += allocations() - before;
    const uint64_t calls = GlCounters::get().drawCalls - drawCalls;
    if (newFrame) {
        ++totals.newFrames;
        totals.newFrameSeconds += replaySeconds;
        totals.newFrameDrawCalls += calls;
        for (const auto& object : pool.getDrawingObjects())
            totals.batches += object.coords ? 1 : 0;
    } else {
        totals.reusedFrameSeconds += replaySeconds;
        totals.reusedFrameDrawCalls += calls;
    }
    ++totals.frames;

    g_window.swapBuffers();
    glFinish();
    g_app.mainPoll();
    return buildSeconds + replaySeconds;
}

double per(double value, uint64_t count)
{
    return count ? value / static_cast<double>(count) : 0.0;
}

void measure(benchmark::State& state, bool animate)
{
    Session* session = Session::get();
    if (!session) {
        state.SkipWithError("no display, or the sample did not start");
        return;
    }
    FrameTotals warmUp;
    for (int i = 0; i < WarmUpFrames; ++i)
        frame(*session, animate, warmUp);

    FrameTotals t;
    for (auto _ : state)
        state.SetIterationTime(frame(*session, animate, t));

    const uint64_t reused = t.frames - t.newFrames;
    state.counters["builds_per_frame"] = per(static_cast<double>(t.builds), t.frames);
    state.counters["new_frames_per_frame"] = per(static_cast<double>(t.newFrames), t.frames);
    state.counters["build_cpu_us"] = per(t.buildSeconds * 1e6, t.builds);
    state.counters["replay_cpu_us_new"] = per(t.newFrameSeconds * 1e6, t.newFrames);
    state.counters["replay_cpu_us_reused"] = per(t.reusedFrameSeconds * 1e6, reused);
    state.counters["draw_calls_new"] = per(static_cast<double>(t.newFrameDrawCalls), t.newFrames);
    state.counters["draw_calls_reused"] = per(static_cast<double>(t.reusedFrameDrawCalls), reused);
    state.counters["batches_new"] = per(static_cast<double>(t.batches), t.newFrames);
    state.counters["allocs_per_build"] = per(static_cast<double>(t.buildAllocations), t.builds);
    state.counters["allocs_per_replay"] = per(static_cast<double>(t.replayAllocations), t.frames);
}

// The sparks move: each frame is built, published and replayed into the
// pool's frame buffer.
void BM_SampleWindowFrame(benchmark::State& state)
{
    measure(state, true);
}
BENCHMARK(BM_SampleWindowFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(600);

// Nothing moves (the sparks stand still): frames inside the pool's refresh
// period build nothing and replay one quad.
void BM_SampleWindowUnchanged(benchmark::State& state)
{
    measure(state, false);
}
BENCHMARK(BM_SampleWindowUnchanged)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(600);

}
