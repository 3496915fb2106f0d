#include "allocations.h"
#include "app/core/eventdispatcher.h"
#include "ui/layout/uianchorlayout.h"
#include "ui/widget/uiwidget.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

class BenchAnchorLayout : public UIAnchorLayout
{
public:
    using UIAnchorLayout::UIAnchorLayout;
    bool pass() { return internalUpdate(); }
};

constexpr int Children = 2000;

// A column of 2,000 children: each hangs below the previous one and spans
// the parent. After the first pass nothing moves any more.
void BM_AnchorLayoutUnchangedPass(benchmark::State& state)
{
    g_dispatcher.init();
    auto parent = std::make_shared<UIWidget>();
    parent->setRect(Rect(0, 0, 400, 30000));
    auto layout = std::make_shared<BenchAnchorLayout>(nullptr);
    parent->setLayout(layout);
    std::vector<UIWidgetPtr> children;
    layout->disableUpdates();
    for (int i = 0; i < Children; ++i) {
        auto child = std::make_shared<UIWidget>();
        child->setRect(Rect(0, 0, 10, 12));
        parent->addChild(child);
        child->addAnchor(Fw::AnchorTop, i == 0 ? "parent" : "prev", i == 0 ? Fw::AnchorTop : Fw::AnchorBottom);
        child->addAnchor(Fw::AnchorLeft, "parent", Fw::AnchorLeft);
        child->addAnchor(Fw::AnchorRight, "parent", Fw::AnchorRight);
        children.push_back(child);
    }
    layout->enableUpdates();
    const bool firstChanged = layout->pass();
    g_dispatcher.poll();

    bool changed = false;
    const size_t before = allocationCount();
    for (auto _ : state)
        changed |= layout->pass();
    const size_t allocations = allocationCount() - before;

    int pendingEvents = 0;
    for (const auto& child : children)
        pendingEvents += child->hasProperty(FlagGeometryEventPending) ? 1 : 0;
    state.counters["first_pass_changed"] = firstChanged;
    state.counters["unchanged_pass_changed"] = changed;
    state.counters["geometry_events"] = pendingEvents;
    state.counters["allocations_per_pass"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
    parent->destroy();
    g_dispatcher.poll();
}
BENCHMARK(BM_AnchorLayoutUnchangedPass)->Unit(benchmark::kMicrosecond);

}
