// TrueType loading: the six DejaVu core fonts at three sizes, with and
// without an outline, at HUD scale 1 and 3; and re-rendering all of them
// in place when the HUD scale changes.
#include "app/core/eventdispatcher.h"
#include "app/core/graphicalapplication.h"
#include "graphics/text/fontmanager.h"
#include "graphics/text/ttfloader.h"
#include "resources/resourcemanager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <thread>

#include <time.h>

namespace {

constexpr std::array<const char*, 6> Fonts{ "DejaVuSans.ttf",     "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf",
                                            "DejaVuSansMono-Bold.ttf", "DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf" };
constexpr std::array<int, 3> Sizes{ 10, 14, 20 };

float g_hudScale = 1.0f;

// FreeType, the DejaVu folder mounted at the root and the HUD scale hook,
// once for the program.
void setUp()
{
    static const bool ready = [] {
        g_dispatcher.init();
        g_resources.init(nullptr);
        g_resources.addSearchPath("/usr/share/fonts/truetype/dejavu");
        g_app.getGraphicalServices().displayDensity = [] { return g_hudScale; };
        TTFLoader::init();
        return true;
    }();
    (void)ready;
}

double threadCpuMillis()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

TTFOptions options(int size, bool stroke)
{
    TTFOptions o;
    o.size = size;
    o.strokeWidth = stroke ? 1 : 0;
    return o;
}

void BM_LoadTTF(benchmark::State& state)
{
    setUp();
    const bool stroke = state.range(0) != 0;
    g_hudScale = static_cast<float>(state.range(1));
    double seconds = 0;
    int64_t loads = 0;
    for (auto _ : state) {
        for (const char* file : Fonts) {
            for (int size : Sizes) {
                const auto start = std::chrono::steady_clock::now();
                BitmapFontPtr font = TTFLoader::load(std::string("/") + file, options(size, stroke));
                seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                if (!font)
                    state.SkipWithError("font did not load");
                benchmark::DoNotOptimize(font.get());
                ++loads;
            }
        }
    }
    state.counters["ms_per_font"] = seconds * 1000.0 / static_cast<double>(std::max<int64_t>(1, loads));
    g_hudScale = 1.0f;
}
BENCHMARK(BM_LoadTTF)->ArgNames({ "stroke", "hud" })->ArgsProduct({ { 0, 1 }, { 1, 3 } })->Unit(benchmark::kMillisecond);

// 36 fonts, rendered again at each change between scale 1 and 3. The
// script thread only schedules the work and swaps each finished font in;
// stall_ms is the longest time it is held at once (call_ms the call,
// swap_ms the longest poll that swaps fonts in), done_ms the time until
// every font is swapped in, and inline_ms the stall of rendering all 36 on
// the script thread itself.
void BM_RefreshTTFFonts(benchmark::State& state)
{
    setUp();
    g_hudScale = 1.0f;
    g_fonts.clearFonts();
    for (const char* file : Fonts) {
        for (int size : Sizes) {
            for (bool stroke : { false, true })
                g_fonts.importTTF(std::string("/") + file, options(size, stroke), {});
        }
    }
    if (g_fonts.getFonts().size() != Fonts.size() * Sizes.size() * 2)
        state.SkipWithError("fonts did not load");
    using Clock = std::chrono::steady_clock;
    const auto millis = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    double longestCall = 0;
    double longestSwap = 0;
    double longestSwapCpu = 0;
    double done = 0;
    double inlineStall = 0;
    int64_t refreshes = 0;
    for (auto _ : state) {
        g_hudScale = g_hudScale == 1.0f ? 3.0f : 1.0f;
        const int factor = TTFLoader::getScaleFactor();
        const auto start = Clock::now();
        g_fonts.refreshTTFFonts();
        longestCall = std::max(longestCall, millis(Clock::now() - start));
        const auto rendered = [&] {
            return std::all_of(g_fonts.getFonts().begin(), g_fonts.getFonts().end(),
                               [&](const BitmapFontPtr& font) { return font->getTextureScale() == factor; });
        };
        while (!rendered()) {
            const auto pollStart = Clock::now();
            const double cpuStart = threadCpuMillis();
            g_dispatcher.poll();
            longestSwap = std::max(longestSwap, millis(Clock::now() - pollStart));
            longestSwapCpu = std::max(longestSwapCpu, threadCpuMillis() - cpuStart);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        done += millis(Clock::now() - start);

        // The reference: the same renderings made where the scale changed.
        const auto inlineStart = Clock::now();
        for (const TTFSource& source : g_fonts.getTTFSources())
            benchmark::DoNotOptimize(TTFLoader::load(source.fileName, source.options, source.fontName).get());
        inlineStall += millis(Clock::now() - inlineStart);
        ++refreshes;
    }
    const double count = static_cast<double>(std::max<int64_t>(1, refreshes));
    const double longestStall = std::max(longestCall, longestSwap);
    state.counters["fonts"] = static_cast<double>(g_fonts.getFonts().size());
    state.counters["stall_ms"] = longestStall;
    state.counters["call_ms"] = longestCall;
    state.counters["swap_ms"] = longestSwap;
    // On a loaded machine a poll may wait for a core: its own CPU time.
    state.counters["swap_cpu_ms"] = longestSwapCpu;
    state.counters["done_ms"] = done / count;
    state.counters["inline_ms"] = inlineStall / count;
    state.counters["inline_per_stall"] = inlineStall / count / std::max(longestStall, 1e-3);
    g_fonts.clearFonts();
    g_hudScale = 1.0f;
}
BENCHMARK(BM_RefreshTTFFonts)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();

}
