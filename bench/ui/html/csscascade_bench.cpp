#include "bench_pages.h"

#include "../../../tests/ui/html/html_test_support.h"
#include "ui/html/csscascade.h"
#include "ui/html/cssmatcher.h"
#include "ui/html/cssquery.h"
#include "ui/html/globalstylesheets.h"
#include "ui/html/htmlparser.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

HtmlNodePtr boundPage()
{
    auto root = parseHtml(makePage(2000));
    std::vector<HtmlNode*> stack{ root.get() };
    int counter = 0;
    while (!stack.empty()) {
        HtmlNode* node = stack.back();
        stack.pop_back();
        if (node != root.get() && node->isElement())
            htmltest::bindWidget(*node, "html_" + std::to_string(++counter));
        for (const auto& child : node->children)
            stack.push_back(child.get());
    }
    return root;
}

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_CascadePage(benchmark::State& state)
{
    css::globalStyleSheets = { css::parse(makeRules(300, "g")) };
    const std::vector<css::StyleSheet> documentSheets{ css::parse(makeRules(50, "d")) };
    double collect = 0, match = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto root = boundPage();
        // Candidate collection and matching of every rule, timed apart.
        {
            auto start = std::chrono::steady_clock::now();
            std::vector<std::vector<HtmlNodePtr>> candidates;
            std::vector<css::CompiledSelectorPtr> compiled;
            const css::QueryScope scope(root.get());
            const std::vector<css::StyleSheet>* all[] = { &css::globalStyleSheets, &documentSheets };
            for (const auto* sheets : all)
                for (const auto& sheet : *sheets)
                    for (const auto& rule : sheet.rules)
                        for (const auto& selector : rule.selectors) {
                            compiled.push_back(css::compileSelector(selector));
                            candidates.emplace_back();
                            css::collectCandidates(root, *compiled.back(), candidates.back());
                        }
            collect += seconds(start);
            start = std::chrono::steady_clock::now();
            size_t matched = 0;
            for (size_t i = 0; i < compiled.size(); ++i)
                for (const auto& node : candidates[i])
                    matched += css::matches(node.get(), *compiled[i]);
            benchmark::DoNotOptimize(matched);
            match += seconds(start);
        }
        state.ResumeTiming();
        css::applyStyleSheets(root, documentSheets);
        state.PauseTiming();
        benchmark::DoNotOptimize(root->children.size());
        // The page is released outside the timed part.
        root.reset();
        state.ResumeTiming();
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["collect_ms"] = collect / runs * 1e3;
    state.counters["match_ms"] = match / runs * 1e3;
    css::globalStyleSheets.clear();
}
BENCHMARK(BM_CascadePage)->Unit(benchmark::kMillisecond);

// A 1,000-item list with a sibling rule in its sheet.
void BM_CascadeSiblingRule(benchmark::State& state)
{
    css::globalStyleSheets.clear();
    const std::vector<css::StyleSheet> sheets{ css::parse("p ~ li ~ li { color: red; margin: 1px }") };
    std::string page = "<ul><p></p>";
    for (int i = 0; i < 1000; ++i)
        page += "<li>x</li>";
    page += "</ul>";
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto root = parseHtml(page);
        std::vector<HtmlNode*> stack{ root.get() };
        while (!stack.empty()) {
            HtmlNode* node = stack.back();
            stack.pop_back();
            if (node != root.get() && node->isElement())
                htmltest::bindWidget(*node, "w");
            for (const auto& child : node->children)
                stack.push_back(child.get());
        }
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        css::applyStyleSheets(root, sheets);
        total += seconds(start);
    }
    state.counters["cascade_ms"] = total / static_cast<double>(state.iterations()) * 1e3;
}
BENCHMARK(BM_CascadeSiblingRule)->Unit(benchmark::kMillisecond);

}
