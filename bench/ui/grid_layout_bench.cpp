#include "allocations.h"
#include "app/core/eventdispatcher.h"
#include "ui/layout/uigridlayout.h"
#include "ui/widget/uiwidget.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int Children = 1000;
constexpr int Resizes = 100;

// A flowing grid of 1,000 children whose parent is resized 100 times: every
// width change reflows the columns and moves most children. Each update is
// followed by the dispatcher pass that runs the postponed geometry events
// and the one deferred update they ask for.
void BM_GridLayoutFlowResize(benchmark::State& state)
{
    g_dispatcher.init();
    auto parent = std::make_shared<UIWidget>();
    parent->setRect(Rect(0, 0, 400, 20000));
    auto layout = std::make_shared<UIGridLayout>(nullptr);
    parent->setLayout(layout);
    layout->disableUpdates();
    layout->setCellSize(Size(32, 32));
    layout->setCellSpacing(2);
    layout->setFlow(true);
    for (int i = 0; i < Children; ++i) {
        auto child = std::make_shared<UIWidget>();
        child->setRect(Rect(0, 0, 32, 32));
        parent->addChild(child);
    }
    layout->enableUpdates();
    layout->update();
    g_dispatcher.poll();

    size_t allocations = 0;
    int columns = 0;
    for (auto _ : state) {
        for (int i = 0; i < Resizes; ++i) {
            const size_t before = allocationCount();
            parent->setRect(Rect(0, 0, 300 + i * 3, 20000));
            g_dispatcher.poll();
            allocations += allocationCount() - before;
        }
        columns = layout->getNumColumns();
    }
    const double updates = static_cast<double>(state.iterations()) * Resizes;
    state.counters["time_per_update"] = benchmark::Counter(updates, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocations_per_update"] = static_cast<double>(allocations) / updates;
    state.counters["columns"] = columns;
    parent->destroy();
    g_dispatcher.poll();
}
BENCHMARK(BM_GridLayoutFlowResize)->Unit(benchmark::kMillisecond);

}
