#include "allocations.h"
#include "app/core/eventdispatcher.h"
#include "script/api/ui/uiapi.h"
#include "script/luainterface.h"
#include "ui/html/htmlnode.h"
#include "ui/manager/uimanager.h"
#include "ui/widget/uiwidget.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int Depth = 12;
constexpr int SiblingsPerLevel = 416; // 12 x 417 = about 5,000 widgets
constexpr int Moves = 10000;

// Nested containers along the pointer's path; each level also holds leaf
// siblings above the container in stacking order, away from the pointer, so
// every hit test walks past them. With HTML every container is an HTML
// element and the pointer hovers whole chains.
// Widget and element hold each other, as pages built by the HTML manager do.
void bindNode(const UIWidgetPtr& widget)
{
    auto node = std::make_shared<HtmlNode>();
    node->tag = "div";
    widget->setHtmlNode(node);
    node->widget = widget;
}

void buildTree(const UIWidgetPtr& root, bool html)
{
    UIWidgetPtr parent = root;
    for (int level = 0; level < Depth; ++level) {
        auto container = std::make_shared<UIWidget>();
        container->setRect(Rect(level * 4, level * 4, 1000 - level * 8, 1000 - level * 8));
        if (html)
            bindNode(container);
        parent->addChild(container);
        for (int sibling = 0; sibling < SiblingsPerLevel; ++sibling) {
            auto leaf = std::make_shared<UIWidget>();
            leaf->setRect(Rect(1100 + (sibling % 40) * 20, (sibling / 40) * 20, 10, 10));
            parent->addChild(leaf);
        }
        parent = container;
    }
    // Two targets in the deepest container, so the hovered widget changes each move.
    for (int x : { 100, 500 }) {
        auto target = std::make_shared<UIWidget>();
        target->setRect(Rect(x, 100, 300, 300));
        if (html)
            bindNode(target);
        parent->addChild(target);
    }
}

// One iteration is 10,000 moves: the time column reads as ms per 10,000.
void BM_MouseMoveOverDeepTree(benchmark::State& state)
{
    const bool html = state.range(0) != 0;
    g_dispatcher.init();
    g_lua.init();
    script::registerUiApi();
    g_ui.init();
    Point pointer;
    g_ui.setMousePositionSource([&] { return pointer; });
    g_ui.getRootWidget()->setRect(Rect(0, 0, 2000, 2000));
    buildTree(g_ui.getRootWidget(), html);
    g_dispatcher.poll();

    InputEvent event;
    event.type = Fw::InputMouseMove;
    size_t allocations = 0;
    for (auto _ : state) {
        const size_t before = allocationCount();
        for (int i = 0; i < Moves; ++i) {
            const Point next((i % 2) ? 150 : 550, 150 + (i % 7));
            event.mouseMoved = next - pointer;
            event.mousePos = next;
            pointer = next;
            g_ui.inputEvent(event);
        }
        allocations += allocationCount() - before;
    }
    const double moves = static_cast<double>(state.iterations()) * Moves;
    state.counters["allocs_per_move"] = static_cast<double>(allocations) / moves;

    g_ui.terminate();
    g_dispatcher.poll();
    g_lua.terminate();
}
BENCHMARK(BM_MouseMoveOverDeepTree)->Arg(0)->Arg(1)->ArgName("html")->Unit(benchmark::kMillisecond);

}
