#include "alloc_counter.h"
#include "bench_pages.h"

#include "ui/html/htmlparser.h"

#include <benchmark/benchmark.h>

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

void BM_ByteScan(benchmark::State& state)
{
    const std::string page = makePage(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(scanPage(page));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_ByteScan)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);

}
