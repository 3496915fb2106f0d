#include "app/core/logger.h"
#include "resources/kvml/kvmldocument.h"

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

namespace {

KVMLDocumentPtr parseText(const std::string& text)
{
    std::istringstream in(text);
    return KVMLDocument::parse(in, "/bench.kvml");
}

// A style-sheet-like file: many widgets with attributes, lists, blocks,
// comments and variable references, about 48 bytes a line.
std::string styleDocument(int widgets)
{
    std::string text = "&fg: #dfdfdf\n&font: verdana-11px\n";
    for (int i = 0; i < widgets; ++i) {
        const std::string n = std::to_string(i);
        text += "Widget" + n + " < UIWidget\n";
        text += "  // widget " + n + "\n";
        text += "  id: widget" + n + "\n";
        text += "  size: " + std::to_string(i % 300) + " 20\n";
        text += "  color: $fg\n";
        text += "  font: $font\n";
        text += "  margin: [ 1, 2, 3, 4 ]\n";
        text += "  $hover:\n";
        text += "    color: #ffffff\n";
        text += "    - item " + n + "\n";
        text += "  @onClick: |\n";
        text += "    print('clicked " + n + "')\n";
        text += "    return true\n";
    }
    return text;
}

// One node with many children, half of them sharing one tag.
std::string wideDocument(int children)
{
    std::string text = "List\n";
    for (int i = 0; i < children; ++i) {
        if (i % 2)
            text += "  Item\n";
        else
            text += "  key" + std::to_string(i) + ": value\n";
    }
    return text;
}

// Nested scopes, each defining a variable and reading several outer ones.
std::string deepScopes(int depth)
{
    std::string text;
    for (int i = 0; i < 50; ++i)
        text += "&global" + std::to_string(i) + ": g" + std::to_string(i) + "\n";
    for (int d = 0; d < depth; ++d) {
        const std::string pad(2 * d, ' ');
        const std::string n = std::to_string(d);
        text += pad + "Level" + n + "\n";
        text += pad + "  &v" + n + ": $" + (d ? "v" + std::to_string(d - 1) : std::string("global0")) + "\n";
        text += pad + "  a: $v" + n + "\n";
        text += pad + "  b: $global" + std::to_string(d % 50) + "\n";
    }
    return text;
}

const bool kQuiet = [] {
    g_logger.setLevel(Fw::LogFatal);
    return true;
}();

void BM_ParseStyleDocument(benchmark::State& state)
{
    const std::string text = styleDocument(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(parseText(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ParseStyleDocument)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_EmitStyleDocument(benchmark::State& state)
{
    const auto doc = parseText(styleDocument(static_cast<int>(state.range(0))));
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string out = doc->emit();
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_EmitStyleDocument)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ParseWideNode(benchmark::State& state)
{
    const std::string text = wideDocument(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(parseText(text));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ParseWideNode)->RangeMultiplier(10)->Range(100, 100000)->Unit(benchmark::kMillisecond)->Complexity();

// Adding children directly, as loaders and the style code do.
void BM_AddChildren(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        auto parent = KVMLNode::create("parent");
        for (int i = 0; i < count; ++i) {
            parent->addChild(KVMLNode::create("Button"));
            parent->addChild(KVMLNode::create("id" + std::to_string(i), std::string("v")));
        }
        // Unique replacements on the full node.
        for (int i = 0; i < count; i += 10)
            parent->writeAt("id" + std::to_string(i), "w");
        benchmark::DoNotOptimize(parent);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_AddChildren)->RangeMultiplier(10)->Range(100, 100000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_CloneWideNode(benchmark::State& state)
{
    const auto doc = parseText(wideDocument(static_cast<int>(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(doc->clone());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CloneWideNode)->RangeMultiplier(10)->Range(100, 100000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_DeepVariableScopes(benchmark::State& state)
{
    const std::string text = deepScopes(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(parseText(text));
    state.SetComplexityN(state.range(0));
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_DeepVariableScopes)->Arg(100)->Arg(400)->Arg(1600)->Unit(benchmark::kMillisecond)->Complexity();

}
