// TrueType loading: the six DejaVu core fonts at three sizes, with and
// without an outline, at HUD scale 1 and 3; and re-rendering all of them
// in place when the HUD scale changes.
#include "app/core/graphicalapplication.h"
#include "graphics/fontmanager.h"
#include "graphics/ttfloader.h"
#include "resources/resourcemanager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>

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
        g_resources.init(nullptr);
        g_resources.addSearchPath("/usr/share/fonts/truetype/dejavu");
        g_app.getGraphicalServices().displayDensity = [] { return g_hudScale; };
        TTFLoader::init();
        return true;
    }();
    (void)ready;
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

// 36 fonts, rendered again at each change between scale 1 and 3.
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
    double seconds = 0;
    int64_t refreshes = 0;
    for (auto _ : state) {
        g_hudScale = g_hudScale == 1.0f ? 3.0f : 1.0f;
        const auto start = std::chrono::steady_clock::now();
        g_fonts.refreshTTFFonts();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++refreshes;
    }
    const double fonts = static_cast<double>(g_fonts.getFonts().size());
    state.counters["fonts"] = fonts;
    state.counters["ms_per_font"] = seconds * 1000.0 / (fonts * static_cast<double>(std::max<int64_t>(1, refreshes)));
    g_fonts.clearFonts();
    g_hudScale = 1.0f;
}
BENCHMARK(BM_RefreshTTFFonts)->Unit(benchmark::kMillisecond)->Iterations(4);

}
