#include "allocations.h"
#include "app/core/eventdispatcher.h"
#include "script/api/ui/uiapi.h"
#include "script/luainterface.h"
#include "ui/manager/uimanager.h"
#include "ui/widget/uiwidget.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

// Each benchmark runs one case and the case ten times smaller in the same
// program and prints the ratio of their costs: near 10 means linear.
namespace {

struct Engine
{
    Engine()
    {
        g_dispatcher.init();
        g_lua.init();
        script::registerUiApi();
        g_ui.init();
        g_ui.setWidgetConstructor([](const std::string&) { return std::make_shared<UIWidget>(); });
        g_ui.getRootWidget()->setRect(Rect(0, 0, 1024, 768));
    }
    ~Engine()
    {
        g_ui.setWidgetConstructor(nullptr);
        g_ui.terminate();
        g_dispatcher.poll();
        g_lua.terminate();
    }
};

double millisecondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Measures `size` and `size` / 10 and prints both and their ratio.
void compareSizes(benchmark::State& state, const char* unit, const std::function<double(int)>& measure, int64_t size)
{
    const Engine engine;
    double small = 0, large = 0;
    for (auto _ : state) {
        small = measure(static_cast<int>(size / 10));
        large = measure(static_cast<int>(size));
    }
    state.counters[std::string(unit) + "_small"] = small;
    state.counters[std::string(unit) + "_large"] = large;
    state.counters["ratio"] = small > 0 ? large / small : 0;
}

std::string anchoredRows(int rows)
{
    std::string text = "UIWidget\n  id: list\n  size: 200 600\n";
    for (int row = 0; row < rows; ++row) {
        text += "  UIWidget\n    height: 12\n    anchors.left: parent.left\n    anchors.right: parent.right\n";
        text += row == 0 ? "    anchors.top: parent.top\n" : "    anchors.top: prev.bottom\n";
    }
    return text;
}

std::string nestedLevels(int levels)
{
    std::string text;
    for (int level = 0; level < levels; ++level) {
        const std::string indent(2 * static_cast<size_t>(level), ' ');
        text += indent + "UIWidget\n" + indent + "  height: 12\n" + indent + "  anchors.fill: parent\n";
    }
    return text;
}

// A list of anchored rows loaded from KVUI text until its layout settled.
double loadRows(int rows)
{
    const std::string text = anchoredRows(rows);
    return millisecondsOf([&] {
        const UIWidgetPtr list = g_ui.loadUIFromString(text, g_ui.getRootWidget());
        g_dispatcher.poll();
        list->destroy();
        g_dispatcher.poll();
    });
}

void BM_KvuiAnchoredRows(benchmark::State& state)
{
    compareSizes(state, "ms", loadRows, state.range(0));
}
BENCHMARK(BM_KvuiAnchoredRows)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(2);

double addSiblings(int count)
{
    const auto parent = std::make_shared<UIWidget>();
    return millisecondsOf([&] {
        for (int i = 0; i < count; ++i)
            parent->addChild(std::make_shared<UIWidget>());
        g_dispatcher.poll();
        parent->destroy();
        g_dispatcher.poll();
    });
}

void BM_Siblings(benchmark::State& state)
{
    compareSizes(state, "ms", addSiblings, state.range(0));
}
BENCHMARK(BM_Siblings)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);

// Chains built, hidden from the top and destroyed, 200 of them per sample
// so that the short chain is measurable.
double chainLifetime(int levels)
{
    constexpr int Chains = 200;
    return millisecondsOf([&] {
        for (int chain = 0; chain < Chains; ++chain) {
            const auto top = std::make_shared<UIWidget>();
            UIWidgetPtr parent = top;
            for (int level = 1; level < levels; ++level) {
                auto child = std::make_shared<UIWidget>();
                parent->addChild(child);
                parent = std::move(child);
            }
            top->setVisible(false);
            top->destroy();
        }
        g_dispatcher.poll();
    });
}

void BM_DeepChain(benchmark::State& state)
{
    compareSizes(state, "ms", chainLifetime, 255);
}
BENCHMARK(BM_DeepChain)->Unit(benchmark::kMillisecond)->Iterations(3);

// Bytes allocated while a nested KVUI tree is built.
double bytesOfNestedFile(int levels)
{
    const std::string text = nestedLevels(levels);
    const size_t before = allocatedBytes();
    const UIWidgetPtr top = g_ui.loadUIFromString(text, g_ui.getRootWidget());
    const size_t bytes = allocatedBytes() - before;
    top->destroy();
    g_dispatcher.poll();
    return static_cast<double>(bytes);
}

void BM_DeepKvuiMemory(benchmark::State& state)
{
    compareSizes(state, "bytes", bytesOfNestedFile, 255);
}
BENCHMARK(BM_DeepKvuiMemory)->Unit(benchmark::kMillisecond)->Iterations(2);

}
