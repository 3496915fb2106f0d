#include "app/core/eventdispatcher.h"
#include "app/core/stats.h"
#include "resources/kvml/kvmldocument.h"
#include "resources/kvml/kvmlnode.h"
#include "script/api/ui/uiapi.h"
#include "script/luainterface.h"
#include "ui/layout/uianchorlayout.h"
#include "ui/manager/uimanager.h"
#include "ui/widget/uiwidget.h"

#include <benchmark/benchmark.h>

#include <sstream>
#include <vector>

namespace {

constexpr int Widgets = 10000;

const char* const ButtonStyle = "Button < UIWidget\n"
                                "  color: #dfdfdf\n"
                                "  background-color: #202020\n"
                                "  opacity: 0.9\n"
                                "  size: 106 23\n"
                                "  min-size: 20 10\n"
                                "  max-size: 400 100\n"
                                "  margin: 2 3\n"
                                "  padding: 4\n"
                                "  border: 1 solid #101010\n"
                                "  icon-color: #ffffff\n"
                                "  icon-align: left\n"
                                "  icon-offset: 2 2\n"
                                "  background-draw-order: 1\n"
                                "  text-draw-order: 2\n"
                                "  click-sound: 3\n"
                                "  focusable: true\n"
                                "  phantom: false\n"
                                "  rotation: 0\n"
                                "  anchors.top: parent.top\n"
                                "  anchors.left: parent.left\n"
                                "  $hover:\n"
                                "    color: #ffffff\n"
                                "    background-color: #303030\n"
                                "  $pressed:\n"
                                "    background-color: #101010\n"
                                "  $disabled:\n"
                                "    color: #808080\n"
                                "    opacity: 0.5\n";

KVMLNodePtr buttonStyle()
{
    std::istringstream in(ButtonStyle);
    return KVMLDocument::parse(in, "button.kvui")->children().front();
}

long lostWidgets()
{
    std::istringstream in(g_stats.getWidgetsInfo(0, false));
    std::string line;
    std::getline(in, line);
    return std::stol(line.substr(line.rfind('|') + 1));
}

// 10,000 buttons styled from one node with three state sub-styles, twenty
// keys and anchors to the parent, then destroyed. One iteration is 10,000
// widgets: the time column reads as ms per 10,000.
void BM_StyleCreateAndDestroy(benchmark::State& state)
{
    g_dispatcher.init();
    g_lua.init();
    script::registerUiApi();
    g_ui.init();
    g_ui.importStyleNode(buttonStyle());
    const UIWidgetPtr root = g_ui.getRootWidget();
    root->setRect(Rect(0, 0, 1024, 768));
    const auto layout = std::make_shared<UIAnchorLayout>(nullptr);
    root->setLayout(layout);
    for (auto _ : state) {
        // As a loader does: one placement pass for the whole batch, not one
        // per anchored child.
        layout->disableUpdates();
        for (int i = 0; i < Widgets; ++i)
            g_ui.createWidget("Button", root);
        layout->enableUpdates();
        root->updateLayout();
        root->destroyChildren();
        g_dispatcher.poll();
        state.PauseTiming();
        g_lua.collectGarbage();
        state.ResumeTiming();
    }
    state.counters["lost_widgets"] = static_cast<double>(lostWidgets());
    g_ui.terminate();
    g_dispatcher.poll();
    g_lua.terminate();
}
BENCHMARK(BM_StyleCreateAndDestroy)->Unit(benchmark::kMillisecond)->Iterations(3);

// A hover change restyles with a node of only the keys that differ.
void BM_StyleHoverChange(benchmark::State& state)
{
    g_dispatcher.init();
    g_lua.init();
    script::registerUiApi();
    g_ui.init();
    g_ui.importStyleNode(buttonStyle());
    const UIWidgetPtr button = g_ui.createWidget("Button", g_ui.getRootWidget());
    bool hovered = false;
    size_t appliedKeys = 0;
    for (auto _ : state) {
        hovered = !hovered;
        button->setState(Fw::HoverState, hovered);
        appliedKeys += button->getStateStyle()->children().size();
    }
    state.counters["keys_per_change"] = static_cast<double>(appliedKeys) / static_cast<double>(state.iterations());
    g_ui.terminate();
    g_dispatcher.poll();
    g_lua.terminate();
}
BENCHMARK(BM_StyleHoverChange)->Unit(benchmark::kMicrosecond);

}
