#include "alloc_counter.h"
#include "bench_pages.h"

#include "ui/html/cssmatcher.h"
#include "ui/html/cssselector.h"
#include "ui/html/htmlparser.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

std::vector<HtmlNode*> elementsOf(const HtmlNodePtr& root)
{
    std::vector<HtmlNode*> out;
    std::vector<HtmlNode*> stack{ root.get() };
    while (!stack.empty()) {
        HtmlNode* node = stack.back();
        stack.pop_back();
        if (node->isElement() && node != root.get())
            out.push_back(node);
        for (const auto& child : node->children)
            stack.push_back(child.get());
    }
    return out;
}

void BM_MatchTypicalSelectors(benchmark::State& state)
{
    const auto root = parseHtml(makePage(2000));
    const auto elements = elementsOf(root);
    const char* texts[] = { "div", ".item", "#r5", "div > span.name", ".row:nth-child(2n+1)", "div p",
                            "[data-x]", ".row:not(.odd) > p", "#page .item button", "p + button" };
    std::vector<css::CompiledSelectorPtr> selectors;
    for (const char* text : texts)
        selectors.push_back(css::compileSelector(text));
    size_t i = 0;
    int64_t matched = 0;
    const uint64_t before = allocationCount();
    for (auto _ : state) {
        const HtmlNode* node = elements[i % elements.size()];
        matched += css::matches(node, *selectors[i % selectors.size()]);
        ++i;
    }
    benchmark::DoNotOptimize(matched);
    state.SetItemsProcessed(state.iterations());
    state.counters["allocs_per_match"] =
        static_cast<double>(allocationCount() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MatchTypicalSelectors)->Iterations(1000000);

// The same 50 targets (one with the id) in documents of different sizes.
HtmlNodePtr targetDocument(int nodes)
{
    std::string page = "<div id=page>";
    int count = 1;
    for (int row = 0; count < nodes; ++row) {
        page += "<div class=row><span class=name>x</span><p>y</p>";
        count += 5;
        if (row % 20 == 0 && row / 20 < 50) {
            page += row == 0 ? "<em class=hit id=only></em>" : "<em class=hit></em>";
            ++count;
        }
        page += "</div>";
    }
    return parseHtml(page + "</div>");
}

void BM_QuerySelectorAll(benchmark::State& state, const char* selector)
{
    const auto root = targetDocument(static_cast<int>(state.range(0)));
    size_t found = 0;
    for (auto _ : state)
        found = root->querySelectorAll(selector).size();
    state.counters["matches"] = static_cast<double>(found);
}
BENCHMARK_CAPTURE(BM_QuerySelectorAll, id, "#only")->Arg(5000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_QuerySelectorAll, class, ".hit")->Arg(5000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_QuerySelectorAll, tag, "em")->Arg(5000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_QuerySelectorAll, any, "*")->Arg(5000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_SelectorCacheBound(benchmark::State& state)
{
    css::clearSelectorCache();
    for (auto _ : state)
        for (int i = 0; i < 100000; ++i)
            benchmark::DoNotOptimize(css::compileSelector(".c" + std::to_string(i) + " > p"));
    state.counters["cache_entries"] = static_cast<double>(css::selectorCacheSize());
    state.counters["cache_bound"] = static_cast<double>(css::selectorCacheCapacity);
}
BENCHMARK(BM_SelectorCacheBound)->Iterations(1)->Unit(benchmark::kMillisecond);

// Hostile selectors over 2,000 sibling items after a p and 1,000 nested
// divs around one p; each query remembers its states, so none of them
// tries the items' choices again for every candidate.
HtmlNodePtr bombPage()
{
    std::string page = "<ul><p></p>";
    for (int i = 0; i < 2000; ++i)
        page += "<li></li>";
    page += "</ul><section>";
    for (int i = 0; i < 1000; ++i)
        page += "<div>";
    page += "<p></p>";
    for (int i = 0; i < 1000; ++i)
        page += "</div>";
    return parseHtml(page + "</section>");
}

void BM_SelectorBomb(benchmark::State& state, const char* selector)
{
    const auto root = bombPage();
    size_t found = 0;
    for (auto _ : state)
        found = root->querySelectorAll(selector).size();
    state.counters["matches"] = static_cast<double>(found);
}
BENCHMARK_CAPTURE(BM_SelectorBomb, siblings, "p ~ li ~ li")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SelectorBomb, siblings_missing, "i ~ li ~ li")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SelectorBomb, descendants, "section div div div p")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SelectorBomb, has, "div:has(p)")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SelectorBomb, nested_has, "div:has(div:has(p))")->Unit(benchmark::kMillisecond);

}
