#include "allocations.h"
#include "app/core/eventdispatcher.h"
#include "ui/layout/uiverticallayout.h"
#include "ui/widget/uiwidget.h"

#include <benchmark/benchmark.h>

namespace {

class CountingVerticalLayout : public UIVerticalLayout
{
public:
    CountingVerticalLayout(UIWidgetPtr parent, int64_t& passes) : UIVerticalLayout(std::move(parent)), m_passes(passes) {}

protected:
    bool internalUpdate() override
    {
        ++m_passes;
        return UIVerticalLayout::internalUpdate();
    }

private:
    int64_t& m_passes;
};

// range(0) vertical boxes nested one in the other, each fitting its one
// child, which has a top margin: every level grows the one above it. Built
// and settled; the passes per box should not grow with the depth.
void BM_NestedFittingBoxes(benchmark::State& state)
{
    const int depth = static_cast<int>(state.range(0));
    g_dispatcher.init();
    int64_t passes = 0;
    int64_t turns = 0;
    size_t allocations = 0;
    for (auto _ : state) {
        const size_t before = allocationCount();
        auto root = std::make_shared<UIWidget>();
        root->setRect(Rect(0, 0, 100, 5000));
        UIWidgetPtr box = root;
        for (int level = 0; level < depth; ++level) {
            auto layout = std::make_shared<CountingVerticalLayout>(nullptr, passes);
            layout->setFitChildren(true);
            box->setLayout(layout);
            auto inner = std::make_shared<UIWidget>();
            inner->setRect(Rect(0, 0, 10, level + 1 == depth ? 10 : 1));
            inner->setMargin({ 1, 0, 0, 0 });
            box->addChild(inner);
            box = inner;
        }
        // Settled once the outer box holds every margin; a cap keeps a
        // regression from running for ever.
        for (int turn = 0; root->getHeight() != 10 + depth && turn < 100 * depth; ++turn, ++turns)
            g_dispatcher.poll();
        g_dispatcher.poll();
        ++turns;
        allocations += allocationCount() - before;
        state.PauseTiming();
        root->destroy();
        g_dispatcher.poll();
        state.ResumeTiming();
    }
    const auto perRun = [&state](double total) { return total / static_cast<double>(state.iterations()); };
    state.counters["passes"] = perRun(static_cast<double>(passes));
    state.counters["passes_per_box"] = perRun(static_cast<double>(passes)) / depth;
    state.counters["turns"] = perRun(static_cast<double>(turns));
    state.counters["allocs_per_box"] = perRun(static_cast<double>(allocations)) / depth;
}
BENCHMARK(BM_NestedFittingBoxes)->Arg(32)->Arg(128)->Unit(benchmark::kMillisecond);

}
