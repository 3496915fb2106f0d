#include "allocations.h"
#include "app/core/eventdispatcher.h"
#include "ui/base/csstypes.h"
#include "ui/layout/flexremeasure.h"
#include "ui/html/htmlnode.h"
#include "ui/base/uiflexkeywords.h"
#include "ui/widget/uiwidget.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Subtrees one flush invalidated, and how often one of them lay inside
// another of the same flush.
std::vector<const UIWidget*> g_flushed;
uint64_t g_flush = 0;
size_t g_invalidations = 0;
size_t g_repeats = 0;

void observe(const UIWidget& widget, uint64_t flush)
{
    if (flush != g_flush) {
        g_flush = flush;
        g_flushed.clear();
    }
    ++g_invalidations;
    for (const UIWidget* seen : g_flushed) {
        for (const UIWidget* up = &widget; up; up = up->getParent().get()) {
            if (up == seen)
                ++g_repeats;
        }
        for (const UIWidget* up = seen; up; up = up->getParent().get()) {
            if (up == &widget)
                ++g_repeats;
        }
    }
    g_flushed.push_back(&widget);
}

UIWidgetPtr pageWidget(const UIWidgetPtr& parent, uint8_t display, const char* width, const char* height)
{
    auto widget = std::make_shared<UIWidget>();
    auto node = std::make_shared<HtmlNode>();
    node->tag = "div";
    widget->setHtmlNode(node);
    node->widget = widget;
    if (parent)
        parent->addChild(widget);
    widget->setDisplay(static_cast<DisplayType>(display));
    widget->setSizeFromText(true, width);
    widget->setSizeFromText(false, height);
    return widget;
}

// Root row of 10 columns, each of 5 wrapping rows of 10 growing text items:
// 500 items three flex levels down. Every pass resizes the root.
void BM_FlexNestedResize(benchmark::State& state)
{
    g_dispatcher.init();
    auto root = pageWidget(nullptr, DisplayFlex, "1000px", "600px");
    for (int c = 0; c < 10; ++c) {
        auto column = pageWidget(root, DisplayFlex, "auto", "auto");
        column->setFlexDirection(FlexDirectionColumn);
        column->setFlexGrow(1);
        for (int r = 0; r < 5; ++r) {
            auto row = pageWidget(column, DisplayFlex, "auto", "auto");
            row->setFlexWrap(FlexWrapOn);
            row->setColumnGap(2);
            for (int i = 0; i < 10; ++i) {
                auto item = pageWidget(row, DisplayBlock, "fit-content", "fit-content");
                item->getHtmlNode()->text = i % 3 == 0 ? "long item text" : "item";
                item->setFlexGrow(static_cast<float>(i % 2));
            }
        }
    }
    root->layoutFlex();
    g_dispatcher.poll();

    // One watched pass counts the invalidations; the timed ones run unwatched.
    g_invalidations = 0;
    g_repeats = 0;
    setFlexRemeasureObserver(observe);
    root->resize(992, 600);
    root->layoutFlex();
    setFlexRemeasureObserver(nullptr);
    g_dispatcher.poll();

    int pass = 0;
    size_t allocations = 0;
    for (auto _ : state) {
        root->resize(600 + (pass++ % 100) * 8, 600);
        const size_t before = allocationCount();
        root->layoutFlex();
        allocations += allocationCount() - before;
        state.PauseTiming();
        g_dispatcher.poll();
        state.ResumeTiming();
    }
    const double passes = static_cast<double>(state.iterations());
    state.counters["invalidations_per_pass"] = static_cast<double>(g_invalidations);
    state.counters["subtrees_invalidated_twice_in_a_flush"] = static_cast<double>(g_repeats);
    // The geometry events that changed rectangles post.
    state.counters["allocations_per_pass"] = static_cast<double>(allocations) / passes;
    root->destroy();
    g_dispatcher.poll();
}
BENCHMARK(BM_FlexNestedResize)->Iterations(100)->Unit(benchmark::kMicrosecond);

}
