#include "bench_pages.h"
#include "pagehost.h"

#include "../../../tests/ui/html/html_test_support.h"
#include "ui/html/csscascade.h"
#include "ui/html/globalstylesheets.h"
#include "ui/html/htmlmanager.h"
#include "ui/html/htmlparser.h"

#include <benchmark/benchmark.h>

#include <chrono>

#include <time.h>

namespace {

double millisSince(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// This thread's processor time: on a loaded machine the wall clock also
// counts the time other programs run.
double cpuMillis()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The page text and a copy of its tree with a stand-in widget per element,
// so that the cascade can be timed on its own.
HtmlNodePtr boundTree(const std::string& text)
{
    auto root = parseHtml(text);
    std::vector<HtmlNode*> stack{ root.get() };
    int counter = 0;
    while (!stack.empty()) {
        HtmlNode* node = stack.back();
        stack.pop_back();
        if (node != root.get())
            htmltest::bindWidget(*node, "html_" + std::to_string(++counter));
        for (const auto& child : node->children)
            stack.push_back(child.get());
    }
    return root;
}

// A 2,000-node page of module "bench" with 50 rules of its own under 300
// global rules, loaded whole each iteration; parse and cascade are timed
// apart on the same text, build is the rest of the load, and layout the
// HTML layout work the load queued, worked off.
void loadPage(benchmark::State& state, bool scriptCreate)
{
    const std::string documentRules = makeRules(50, "d", true);
    const std::string text = "<style>" + documentRules + "</style><html>" + makePage(2000) + "</html>";
    PageHost host(text);
    if (host.folder.empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    g_lua.runBuffer("UIHTML = { create = function() return UIWidget.create() end }", "=bench");
    if (scriptCreate)
        g_ui.setWidgetConstructor({});
    css::globalStyleSheets = { css::parse(makeRules(300, "g", true)) };
    const std::vector<css::StyleSheet> documentSheets{ css::parse(documentRules) };

    double parse = 0, cascade = 0, total = 0, layout = 0;
    double parseCpu = 0, cascadeCpu = 0, totalCpu = 0, layoutCpu = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        double startCpu = cpuMillis();
        benchmark::DoNotOptimize(parseHtml(text));
        parse += millisSince(start);
        parseCpu += cpuMillis() - startCpu;

        state.PauseTiming();
        const HtmlNodePtr tree = boundTree(text);
        state.ResumeTiming();
        start = std::chrono::steady_clock::now();
        startCpu = cpuMillis();
        css::applyStyleSheets(tree, documentSheets);
        cascade += millisSince(start);
        cascadeCpu += cpuMillis() - startCpu;

        start = std::chrono::steady_clock::now();
        startCpu = cpuMillis();
        const uint32_t id = g_html.load("bench", "page.html", nullptr);
        total += millisSince(start);
        totalCpu += cpuMillis() - startCpu;

        start = std::chrono::steady_clock::now();
        startCpu = cpuMillis();
        for (int pass = 0; pass < 64 && (!g_htmlTasks.empty() || g_htmlTasksPosted); ++pass)
            g_dispatcher.poll();
        layout += millisSince(start);
        layoutCpu += cpuMillis() - startCpu;

        state.PauseTiming();
        g_html.destroy(id);
        for (int i = 0; i < 4; ++i)
            g_dispatcher.poll();
        g_lua.collectGarbage();
        state.ResumeTiming();
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["parse_ms"] = parse / runs;
    state.counters["cascade_ms"] = cascade / runs;
    state.counters["build_ms"] = (total - parse - cascade) / runs;
    state.counters["load_ms"] = total / runs;
    state.counters["layout_ms"] = layout / runs;
    state.counters["layout_cpu_ms"] = layoutCpu / runs;
    state.counters["parse_cpu_ms"] = parseCpu / runs;
    state.counters["cascade_cpu_ms"] = cascadeCpu / runs;
    state.counters["build_cpu_ms"] = (totalCpu - parseCpu - cascadeCpu) / runs;
    state.counters["load_cpu_ms"] = totalCpu / runs;

    css::globalStyleSheets.clear();
}

void BM_HtmlLoadPageWithConstructorSeam(benchmark::State& state)
{
    loadPage(state, false);
}
BENCHMARK(BM_HtmlLoadPageWithConstructorSeam)->Unit(benchmark::kMillisecond);

void BM_HtmlLoadPageWithScriptCreate(benchmark::State& state)
{
    loadPage(state, true);
}
BENCHMARK(BM_HtmlLoadPageWithScriptCreate)->Unit(benchmark::kMillisecond);

}
