#include "app/core/eventdispatcher.h"
#include "resources/resourcemanager.h"
#include "script/api/uiapi.h"
#include "script/luainterface.h"
#include "ui/html/htmlmanager.h"
#include "ui/htmltasks.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

// About 1,000 elements: blocks with inline text runs, and flex rows of items.
std::string makeLayoutPage()
{
    std::string page = "<style>.row { display: flex; } .item { width: 40px; }</style><html><div id='page'>";
    for (int i = 0; i < 100; ++i) {
        const std::string n = std::to_string(i);
        page += "<div class='block'><span>run " + n + "</span><b>bold</b><span>more</span></div>"
                "<div class='row'><div class='item'>a</div><div class='item'>b</div><div class='item'>c</div></div>"
                "<p>" + n + "</p>";
    }
    return page + "</div></html>";
}

// Builds the page with the constructor seam each iteration and times the
// settle: every dispatcher event until the HTML queue is empty.
void BM_HtmlLayoutSettle(benchmark::State& state)
{
    std::string folder = (std::filesystem::temp_directory_path() / "qen-layout-bench-XXXXXX").string();
    if (!::mkdtemp(folder.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    std::filesystem::create_directories(folder + "/modules/bench");
    std::ofstream(folder + "/modules/bench/page.html") << makeLayoutPage();
    g_resources.init("bench");
    g_resources.addSearchPath(folder, true);
    g_dispatcher.init();
    g_lua.init();
    script::registerUiApi();
    g_ui.init();
    g_ui.getRootWidget()->setRect(Rect(0, 0, 1024, 768));
    g_ui.setWidgetConstructor([](const std::string&) { return std::make_shared<UIWidget>(); });

    double events = 0, sweeps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const uint32_t id = g_html.load("bench", "page.html", nullptr);
        const int32_t generation = g_htmlLayoutGeneration;
        const uint64_t sweepsBefore = g_htmlTaskSweeps;
        state.ResumeTiming();
        while (!g_htmlTasks.empty() || g_htmlTasksPosted)
            g_dispatcher.poll();
        state.PauseTiming();
        events += g_htmlLayoutGeneration - generation;
        sweeps += static_cast<double>(g_htmlTaskSweeps - sweepsBefore);
        g_html.destroy(id);
        g_dispatcher.poll();
        state.ResumeTiming();
    }
    const double runs = static_cast<double>(state.iterations());
    // One generation step per event.
    state.counters["events"] = events / runs;
    state.counters["generations"] = events / runs;
    state.counters["sweeps"] = sweeps / runs;

    g_html.clear();
    g_ui.setWidgetConstructor({});
    g_ui.terminate();
    g_dispatcher.poll();
    g_lua.terminate();
    g_resources.terminate();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_HtmlLayoutSettle)->Unit(benchmark::kMillisecond);

}
