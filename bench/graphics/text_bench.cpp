// Text layout and glyph rects: one 10k-character text, and 1000 texts of 30
// characters, laid out and filled into a reused coordinates buffer.
#include "allocationcounter.h"
#include "benchfont.h"
#include "graphics/text/bitmapfont.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Mixed text: words, accents (two bytes), dashes (three bytes), line feeds.
std::string mixedText(size_t chars, uint32_t seed)
{
    static const char* const pieces[] = { "word", " ", "caf\xC3\xA9", "\xE2\x80\x94", "Zo\xC5\x82", "\n", "text", "42" };
    std::string text;
    size_t n = 0;
    while (n < chars) {
        seed = seed * 1103515245u + 12345u;
        const std::string piece = pieces[seed >> 16 & 7];
        text += piece;
        n += piece == "caf\xC3\xA9" ? 4 : piece == "\xE2\x80\x94" ? 1 : piece == "Zo\xC5\x82" ? 3 : piece.size();
    }
    return text;
}

void layoutAndFill(benchmark::State& state, const std::vector<std::string>& texts, size_t chars)
{
    const auto font = benchFont();
    const auto coords = std::make_shared<CoordsBuffer>();
    std::vector<Point> positions;
    const Rect screen(0, 0, 800, 600);
    auto pass = [&] {
        for (const std::string& text : texts) {
            Size box;
            font->calculateGlyphsPositions(text, Fw::AlignCenter, positions, &box);
            font->fillTextCoords(coords, text, box, Fw::AlignCenter, screen, positions);
            benchmark::DoNotOptimize(coords->getVertexCount());
        }
    };
    pass(); // buffers reach their size
    pass();
    uint64_t allocations = 0;
    for (auto _ : state) {
        const uint64_t before = allocationCount();
        pass();
        allocations += allocationCount() - before;
    }
    const double passes = static_cast<double>(state.iterations());
    state.counters["chars_per_us"] = benchmark::Counter(passes * static_cast<double>(chars) / 1e6, benchmark::Counter::kIsRate);
    state.counters["allocations_per_pass"] = static_cast<double>(allocations) / passes;
}

void BM_LayoutLongText(benchmark::State& state)
{
    layoutAndFill(state, { mixedText(10'000, 1) }, 10'000);
}
BENCHMARK(BM_LayoutLongText)->Unit(benchmark::kMicrosecond);

void BM_LayoutShortTexts(benchmark::State& state)
{
    std::vector<std::string> texts;
    for (uint32_t i = 0; i < 1000; ++i)
        texts.push_back(mixedText(30, i + 7));
    layoutAndFill(state, texts, 30'000);
}
BENCHMARK(BM_LayoutShortTexts)->Unit(benchmark::kMicrosecond);

}
