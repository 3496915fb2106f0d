#include "allocations.h"
#include "html/pagehost.h"

#include "ui/htmllayout/htmltablecolumns.h"
#include "ui/layout/uianchorlayout.h"

#include <benchmark/benchmark.h>

#include <string>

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


// Made once: the benchmarks time layout, not building the text.
const std::string& layoutPage()
{
    static const std::string page = makeLayoutPage();
    return page;
}

// Builds the page with the constructor seam each iteration and times the
// settle.
void BM_HtmlLayoutSettle(benchmark::State& state)
{
    PageHost host(layoutPage());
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

    PageHost host{ layoutPage() };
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
