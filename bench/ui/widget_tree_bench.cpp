// The counting operator new below pairs with free(); GCC cannot see that.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include "script/api/uiapi.h"
#include "script/luainterface.h"
#include "ui/uiwidget.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

namespace {
std::atomic<size_t> g_allocations{ 0 };
std::atomic<size_t> g_allocatedBytes{ 0 };
}

void* operator new(size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    g_allocatedBytes.fetch_add(size, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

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
        const size_t bytesBefore = g_allocatedBytes.load(), allocationsBefore = g_allocations.load();
        for (int chain = 0; chain < Widgets / Depth; ++chain) {
            UIWidgetPtr parent = std::make_shared<UIWidget>();
            tops.push_back(parent);
            for (int level = 1; level < Depth; ++level) {
                auto child = std::make_shared<UIWidget>();
                parent->addChild(child);
                parent = std::move(child);
            }
        }
        bytes = g_allocatedBytes.load() - bytesBefore;
        allocations = g_allocations.load() - allocationsBefore;
        for (const auto& top : tops)
            top->destroy();
        tops.clear();
        state.PauseTiming();
        g_lua.collectGarbage();
        state.ResumeTiming();
    }
    state.counters["widget_size"] = static_cast<double>(sizeof(UIWidget));
    // Everything a nested widget costs: its block, its id, the layout of its
    // parent. The three coordinate buffers come with the graphics library
    // (2 x 256 bytes reserved each) and are not counted yet.
    state.counters["bytes_per_widget"] = static_cast<double>(bytes) / Widgets;
    state.counters["allocations_per_widget"] = static_cast<double>(allocations) / Widgets;
    g_lua.terminate();
}
BENCHMARK(BM_WidgetTreeCreateNestDestroy)->Unit(benchmark::kMillisecond);

}
