#include "alloc_counter.h"
#include "bench_pages.h"

#include "ui/html/htmlparser.h"

#include <benchmark/benchmark.h>
#include <libxml/HTMLparser.h>

#include <algorithm>
#include <chrono>

namespace {

int countNodes(const HtmlNodePtr& root)
{
    int count = 0;
    std::vector<const HtmlNode*> stack{ root.get() };
    while (!stack.empty()) {
        const HtmlNode* node = stack.back();
        stack.pop_back();
        ++count;
        for (const auto& child : node->children)
            stack.push_back(child.get());
    }
    return count;
}

// The floor a parser is compared with: one pass counting "<".
size_t scanPage(const std::string& page)
{
    return static_cast<size_t>(std::count(page.begin(), page.end(), '<'));
}

double scanSeconds(const std::string& page)
{
    constexpr int rounds = 200;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        benchmark::DoNotOptimize(page.data());
        benchmark::DoNotOptimize(scanPage(page));
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
}

void BM_ParseHtml(benchmark::State& state)
{
    const std::string page = makePage(static_cast<int>(state.range(0)));
    const int nodes = countNodes(parseHtml(page));
    const double scan = scanSeconds(page);
    const uint64_t allocationsBefore = allocationCount();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(parseHtml(page));
    const double parse = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                         static_cast<double>(state.iterations());
    const double allocations = static_cast<double>(allocationCount() - allocationsBefore) /
                               static_cast<double>(state.iterations());
    state.counters["nodes"] = nodes;
    state.counters["ms_per_page"] = parse * 1e3;
    state.counters["ratio_to_scan"] = parse / scan;
    state.counters["allocs_per_node"] = allocations / nodes;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_ParseHtml)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);

// The same page through libxml2's HTML parser, which builds its own tree.
double libxml2Seconds(const std::string& page, int rounds)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        htmlDocPtr document = htmlReadMemory(page.data(), static_cast<int>(page.size()), "page.html", "UTF-8",
                                             HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                                                 HTML_PARSE_NONET);
        benchmark::DoNotOptimize(document);
        xmlFreeDoc(document);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
}

void BM_ParseHtmlBesideLibxml2(benchmark::State& state)
{
    const std::string page = makePage(static_cast<int>(state.range(0)));
    double ours = 0, reference = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(parseHtml(page));
        ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        reference += libxml2Seconds(page, 1);
        ++runs;
        state.ResumeTiming();
    }
    state.counters["ms_per_page"] = ours / static_cast<double>(runs) * 1e3;
    state.counters["libxml2_ms_per_page"] = reference / static_cast<double>(runs) * 1e3;
    // Below 1 the page parses faster here than in libxml2.
    state.counters["time_vs_libxml2"] = ours / reference;
}
BENCHMARK(BM_ParseHtmlBesideLibxml2)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);

void BM_ByteScan(benchmark::State& state)
{
    const std::string page = makePage(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(scanPage(page));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_ByteScan)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);

}
