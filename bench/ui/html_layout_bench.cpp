#include "allocations.h"

#include "app/core/eventdispatcher.h"
#include "resources/resourcemanager.h"
#include "script/api/uiapi.h"
#include "script/luainterface.h"
#include "ui/html/htmlmanager.h"
#include "ui/htmltablecolumns.h"
#include "ui/uianchorlayout.h"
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

// About 1,000 elements: blocks with inline text runs, flex rows of items,
// rows of floats, and a table of 20 rows by 10 cells.
std::string makeLayoutPage()
{
    std::string page = "<style>div, p { display: block; width: auto; height: auto; }"
                       "span, b { display: inline; width: auto; height: auto; }"
                       ".row { display: flex; } .item { width: 40px; } .fl { width: 30px; height: 10px; }"
                       ".left { float: left; } .right { float: right; }"
                       "table { display: table; width: auto; height: auto; } tbody { display: table-row-group; }"
                       "tr { display: table-row; width: auto; height: auto; }"
                       "td { display: table-cell; width: 40px; height: auto; } td.free { width: auto; }</style><html><div id='page'>";
    page += "<table id='grid'><tbody>";
    for (int r = 0; r < 20; ++r) {
        page += "<tr>";
        for (int c = 0; c < 10; ++c)
            page += c == 0 && r % 5 == 0 ? "<td colspan='2'>wide</td>"
                                          : c % 3 == 2 ? "<td class='free'>" + std::to_string(c) + "</td>"
                                                       : "<td>" + std::to_string(c) + "</td>";
        page += "</tr>";
    }
    page += "</tbody></table>";
    for (int i = 0; i < 10; ++i)
        page += "<div class='floats'><div class='fl left'></div><div class='fl right'></div><div class='fl left'></div><p>beside</p></div>";
    for (int i = 0; i < 80; ++i) {
        const std::string n = std::to_string(i);
        page += "<div class='block'><span>run " + n + "</span><b>bold</b><span>more</span></div>"
                "<div class='row'><div class='item'>a</div><div class='item'>b</div><div class='item'>c</div></div>"
                "<p>" + n + "</p>";
    }
    return page + "</div></html>";
}

// The page in a module folder of its own and the subsystems that load it,
// from set-up to the end of one benchmark.
struct PageHost
{
    PageHost()
    {
        static const std::string page = makeLayoutPage();
        std::string made = (std::filesystem::temp_directory_path() / "qen-layout-bench-XXXXXX").string();
        if (!::mkdtemp(made.data()))
            return;
        folder = made;
        std::filesystem::create_directories(folder + "/modules/bench");
        std::ofstream(folder + "/modules/bench/page.html") << page;
        g_resources.init("bench");
        g_resources.addSearchPath(folder, true);
        g_dispatcher.init();
        g_lua.init();
        script::registerUiApi();
        g_ui.init();
        g_ui.getRootWidget()->setRect(Rect(0, 0, 1024, 768));
        g_ui.setWidgetConstructor([](const std::string&) { return std::make_shared<UIWidget>(); });
    }
    ~PageHost()
    {
        if (folder.empty())
            return;
        g_html.clear();
        g_ui.setWidgetConstructor({});
        g_ui.terminate();
        g_dispatcher.poll();
        g_lua.terminate();
        g_resources.terminate();
        std::filesystem::remove_all(folder);
    }
    PageHost(const PageHost&) = delete;
    PageHost& operator=(const PageHost&) = delete;

    // Every dispatcher event until the HTML queue is empty.
    static void settle()
    {
        while (!g_htmlTasks.empty() || g_htmlTasksPosted)
            g_dispatcher.poll();
    }

    // Empty when no temporary folder could be made: nothing was set up.
    std::string folder;
};

// Builds the page with the constructor seam each iteration and times the
// settle.
void BM_HtmlLayoutSettle(benchmark::State& state)
{
    PageHost host;
    if (host.folder.empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    double events = 0, sweeps = 0, allocations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const uint32_t id = g_html.load("bench", "page.html", nullptr);
        const int32_t generation = g_htmlLayoutGeneration;
        const uint64_t sweepsBefore = g_htmlTaskSweeps;
        const size_t allocationsBefore = allocationCount();
        state.ResumeTiming();
        PageHost::settle();
        state.PauseTiming();
        allocations += static_cast<double>(allocationCount() - allocationsBefore);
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
    state.counters["allocations_per_settle"] = allocations / runs;
}
BENCHMARK(BM_HtmlLayoutSettle)->Unit(benchmark::kMillisecond);

// The settled page, kept for the table and anchor benchmarks.
struct SettledPage
{
    SettledPage()
    {
        if (host.folder.empty())
            return;
        g_html.load("bench", "page.html", nullptr);
        PageHost::settle();
        page = g_ui.getRootWidget()->recursiveGetChildById("page");
    }

    PageHost host;
    UIWidgetPtr page;
};

// The two table steps of the 20 x 10 table, run again on the settled page.
void BM_HtmlTableLayout(benchmark::State& state)
{
    SettledPage settled;
    const UIWidgetPtr table = settled.page ? settled.page->querySelector("#grid") : nullptr;
    if (!table) {
        state.SkipWithError("no table");
        return;
    }
    const size_t before = allocationCount();
    for (auto _ : state) {
        table->layoutHtmlTable();
        computeAndApplyTableColumns(table.get());
    }
    state.counters["allocations_per_run"] =
        static_cast<double>(allocationCount() - before) / static_cast<double>(state.iterations());
    state.counters["width"] = table->getRect().width();
}
BENCHMARK(BM_HtmlTableLayout)->Unit(benchmark::kMicrosecond);

// The anchor layout's share: every anchor layout of the settled page
// computes its rectangles again from the anchors the flow placement set.
void BM_HtmlPageAnchorLayout(benchmark::State& state)
{
    SettledPage settled;
    if (!settled.page) {
        state.SkipWithError("no page");
        return;
    }
    std::vector<UILayoutPtr> layouts;
    for (const auto& widget : settled.page->recursiveGetChildren())
        if (widget->getLayout() && widget->getLayout()->isUIAnchorLayout() && !widget->getChildren().empty())
            layouts.push_back(widget->getLayout());
    for (auto _ : state) {
        for (const auto& layout : layouts)
            layout->update();
    }
    state.counters["layouts"] = static_cast<double>(layouts.size());
}
BENCHMARK(BM_HtmlPageAnchorLayout)->Unit(benchmark::kMillisecond);

}
