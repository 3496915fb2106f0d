// Texture manager: cache hits on eight threads, the animation poll over 500
// animated textures, and live reload over 2000 unchanged entries in slices.
#include "apngbuilder.h"
#include "app/core/clock.h"
#include "graphics/textures/texturemanager.h"
#include "resources/resourcemanager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <time.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string tinyPng()
{
    std::ostringstream out;
    const uint8_t pixels[16] = { 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255 };
    encodePng(out, 2, 2, 4, pixels);
    return out.str();
}

// A folder of 2000 PNGs mounted once for the whole run.
void mountFiles()
{
    static const bool mounted = [] {
        const fs::path root = fs::temp_directory_path() / ("qen-texbench-" + std::to_string(::getpid()));
        fs::create_directories(root);
        const std::string png = tinyPng();
        for (int i = 0; i < 2000; ++i)
            std::ofstream(root / ("t" + std::to_string(i) + ".png"), std::ios::binary) << png;
        g_resources.init("bench");
        g_resources.addSearchPath(root.string(), true);
        g_textures.init();
        std::atexit([] {
            g_textures.terminate();
            g_resources.terminate();
            fs::remove_all(fs::temp_directory_path() / ("qen-texbench-" + std::to_string(::getpid())));
        });
        return true;
    }();
    (void)mounted;
}

void BM_GetTextureHits(benchmark::State& state)
{
    mountFiles();
    const std::string names[4] = { "/t0", "/t1", "/t2", "/t3" };
    for (const auto& name : names)
        g_textures.getTexture(name);
    size_t i = static_cast<size_t>(state.thread_index());
    for (auto _ : state)
        benchmark::DoNotOptimize(g_textures.getTexture(names[i++ % 4]));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetTextureHits)->Threads(8)->UseRealTime();

void BM_PollFiveHundredAnimations(benchmark::State& state)
{
    mountFiles();
    const benchimages::Bytes apng = benchimages::animation(2, 2);
    static std::vector<TexturePtr> textures;
    while (textures.size() < 500)
        textures.push_back(g_textures.loadTexture(apng.data(), apng.size()));
    int64_t micros = 1'000'000;
    for (auto _ : state) {
        micros += 16'000;
        g_clock.pinForTesting(micros);
        g_clock.update();
        g_textures.poll();
    }
    state.counters["animated"] = static_cast<double>(g_textures.animatedCount());
    g_clock.pinForTesting(-1);
    g_clock.update();
}
BENCHMARK(BM_PollFiveHundredAnimations)->Unit(benchmark::kMicrosecond);

double threadCpuMicros()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// Live reload over 2000 cached textures as the main loop runs it: a slice
// per frame. Reports the longest slice (the worst frame's stall) beside the
// whole pass in one go, which is what each frame once waited for.
void BM_LiveReloadStallPerFrame(benchmark::State& state)
{
    mountFiles();
    for (int i = 0; i < 2000; ++i)
        g_textures.getTexture("/t" + std::to_string(i));
    using Clock = std::chrono::steady_clock;
    double longest = 0;
    double whole = 0;
    double frames = 0;
    double overOneMs = 0;
    double longestCpu = 0; // the thread's own time: a busy machine's preemptions left out
    double slices = 0;
    for (auto _ : state) {
        g_textures.startReloadPass();
        bool more = true;
        int passFrames = 0;
        while (more) {
            const auto start = Clock::now();
            const double cpuStart = threadCpuMicros();
            more = g_textures.continueReloadPass(TextureManager::ReloadSlice);
            const double micros = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
            longest = std::max(longest, micros);
            longestCpu = std::max(longestCpu, threadCpuMicros() - cpuStart);
            overOneMs += micros > 1000 ? 1 : 0;
            ++slices;
            ++passFrames;
        }
        frames = passFrames;
        const auto start = Clock::now();
        g_textures.reloadChanged();
        whole = std::max(whole, std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    state.counters["entries"] = static_cast<double>(g_textures.cacheSize());
    state.counters["frames_per_pass"] = frames;
    state.counters["longest_stall_us"] = longest;
    state.counters["longest_stall_cpu_us"] = longestCpu;
    state.counters["slices_over_1ms"] = overOneMs / slices;
    state.counters["whole_pass_us"] = whole;
    state.counters["whole_over_slice"] = longest > 0 ? whole / longest : 0;
}
BENCHMARK(BM_LiveReloadStallPerFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

}
