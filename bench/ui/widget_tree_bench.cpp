#include "allocations.h"
#include "script/api/ui/uiapi.h"
#include "script/luainterface.h"
#include "ui/widget/uiwidget.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int Widgets = 10000;
constexpr int Depth = 10;

// 1,000 chains of ten nested widgets, made and destroyed with a script
// state present, as in the client. One iteration is 10,000 widgets: the time
// column reads as ms per 10,000.
void BM_WidgetTreeCreateNestDestroy(benchmark::State& state)
{
    g_lua.init();
    script::registerUiApi();
    std::vector<UIWidgetPtr> tops;
    tops.reserve(Widgets / Depth);
    size_t bytes = 0, allocations = 0;
    for (auto _ : state) {
        const size_t bytesBefore = allocatedBytes(), allocationsBefore = allocationCount();
        for (int chain = 0; chain < Widgets / Depth; ++chain) {
            UIWidgetPtr parent = std::make_shared<UIWidget>();
            tops.push_back(parent);
            for (int level = 1; level < Depth; ++level) {
                auto child = std::make_shared<UIWidget>();
                parent->addChild(child);
                parent = std::move(child);
            }
        }
        bytes = allocatedBytes() - bytesBefore;
        allocations = allocationCount() - allocationsBefore;
        for (const auto& top : tops)
            top->destroy();
        tops.clear();
        state.PauseTiming();
        g_lua.collectGarbage();
        state.ResumeTiming();
    }
    state.counters["widget_size"] = static_cast<double>(sizeof(UIWidget));
    // Everything a nested widget costs: its block, its id, the layout of its
    // parent and the two text coordinate buffers made with it; the image
    // buffer is made only when an image is first drawn.
    state.counters["bytes_per_widget"] = static_cast<double>(bytes) / Widgets;
    state.counters["allocations_per_widget"] = static_cast<double>(allocations) / Widgets;
    g_lua.terminate();
}
BENCHMARK(BM_WidgetTreeCreateNestDestroy)->Unit(benchmark::kMillisecond);

}
