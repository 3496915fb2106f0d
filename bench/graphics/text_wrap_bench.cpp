// Wrapping a megabyte of mixed UTF-8, and a frame of 1000 unchanged cached
// texts handed to a draw pool.
#include "allocationcounter.h"
#include "benchfont.h"
#include "graphics/text/cachedtext.h"
#include "graphics/drawpool/drawpoolmanager.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

std::string mixedMegabyte()
{
    static const char* const words[] = { "the", "caf\xC3\xA9", "Zo\xC5\x82\xC4\x87", "\xE2\x80\x94", "longerwordhere", "a-b", "x\xC2\xADy",
                                         "\xE4\xB8\xAD\xE6\x96\x87", "\n", "12345" };
    std::string text;
    uint32_t seed = 3;
    while (text.size() < (1u << 20)) {
        seed = seed * 1103515245u + 12345u;
        text += words[(seed >> 16) % 10];
        text += ' ';
    }
    return text;
}

void BM_WrapMegabyte(benchmark::State& state)
{
    const auto font = benchFont();
    const std::string text = mixedMegabyte();
    const TextWrapOptions options;
    for (auto _ : state)
        benchmark::DoNotOptimize(font->wrapText(text, 300, &options));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_WrapMegabyte)->Unit(benchmark::kMillisecond);

void BM_UnchangedCachedTexts(benchmark::State& state)
{
    g_drawPool.init(32);
    const auto font = benchFont();
    std::vector<CachedText> texts(1000);
    for (size_t i = 0; i < texts.size(); ++i) {
        texts[i].setFont(font);
        texts[i].setText("Creature name " + std::to_string(i));
    }
    DrawPool& pool = *g_drawPool.get(DrawPoolMap);
    auto frame = [&] {
        g_drawPool.preDraw(DrawPoolMap, [&] {
            for (size_t i = 0; i < texts.size(); ++i)
                texts[i].draw(Rect(static_cast<int>(i % 40) * 30, static_cast<int>(i / 40) * 20, 120, 16), Color(255, 255, 0));
        });
        pool.takeFrame();
    };
    for (int i = 0; i < 20; ++i)
        frame();
    int layouts = 0;
    for (const auto& text : texts)
        layouts += text.getCounters().layouts;
    uint64_t allocations = 0;
    for (auto _ : state) {
        const uint64_t before = allocationCount();
        frame();
        allocations += allocationCount() - before;
    }
    int layoutsAfter = 0;
    for (const auto& text : texts)
        layoutsAfter += text.getCounters().layouts;
    const double frames = static_cast<double>(state.iterations());
    state.counters["layouts_per_frame"] = (layoutsAfter - layouts) / frames;
    state.counters["allocations_per_frame"] = static_cast<double>(allocations) / frames;
    g_drawPool.terminate();
}
BENCHMARK(BM_UnchangedCachedTexts)->Unit(benchmark::kMicrosecond);

}
