#include "app/stdext/cast.h"
#include "app/stdext/string.h"
#include "app/util/color.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Colour texts as style sheets write them.
const std::vector<std::string> colorTexts = {
    "#ff0000", "#f00", "#80808080", "white", "darkGray", "lightgoldenrodyellow", "Transparent",
    "rgb(255, 128, 0)", "rgba(0,0,0,0.5)", "hsl(120,100%,50%)", "hsla(240, 50%, 25%, 50%)",
};

void ColorParse(benchmark::State& state)
{
    const std::string& text = colorTexts[static_cast<size_t>(state.range(0))];
    state.SetLabel(text);
    for (auto _ : state) {
        Color color;
        benchmark::DoNotOptimize(stdext::cast(text, color));
        benchmark::DoNotOptimize(color);
    }
}
BENCHMARK(ColorParse)->DenseRange(0, static_cast<int>(colorTexts.size()) - 1);

void ColorWrite(benchmark::State& state)
{
    const Color color(0x80FF4020u);
    for (auto _ : state)
        benchmark::DoNotOptimize(color.toString());
}
BENCHMARK(ColorWrite);

void StyleValueTrimLower(benchmark::State& state)
{
    const std::string value = "   Anchors.HorizontalCenter   ";
    for (auto _ : state) {
        std::string text = value;
        stdext::trim(text);
        stdext::tolower(text);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(StyleValueTrimLower);

void StyleValueSplit(benchmark::State& state)
{
    const std::string value = "image-clip: 0 0 32 32; image-border: 4; color: #ffffff";
    for (auto _ : state)
        benchmark::DoNotOptimize(stdext::split(value, ";:"));
}
BENCHMARK(StyleValueSplit);

void StyleValueSplitColors(benchmark::State& state)
{
    const std::string value = "#ff0000ff #00ff0080 white rgba(0,0,255,0.25)";
    for (auto _ : state)
        benchmark::DoNotOptimize(stdext::split<Color>(value, " "));
}
BENCHMARK(StyleValueSplitColors);

void StyleValueRect(benchmark::State& state)
{
    const std::string value = "10 20 320 240";
    for (auto _ : state) {
        Rect rect;
        benchmark::DoNotOptimize(stdext::cast(value, rect));
        benchmark::DoNotOptimize(rect);
    }
}
BENCHMARK(StyleValueRect);

void StyleValueRoundedInt(benchmark::State& state)
{
    const std::string value = "12.5px";
    for (auto _ : state)
        benchmark::DoNotOptimize(stdext::to_rounded_int(value));
}
BENCHMARK(StyleValueRoundedInt);

void StyleResolvePath(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(stdext::resolve_path("images/button.png", "/modules/client/styles/buttons.kvui"));
}
BENCHMARK(StyleResolvePath);

}
