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

// A sheet of the usual mix: mostly tag, class and id rules with layout
// declarations, one universal rule; one rule in four sets an inherited property.
std::string makeRules(int count, const std::string& prefix)
{
    static const char* shapes[] = { "div", ".row", "#r{}", "div > span.name", ".item:hover", "p[data-x]",
                                    ".row:nth-child(2n+1) p", "#page .odd button", "button:pressed", "span + p",
                                    ".x{}", "a.link", "h{}", "li.c{}", "section > p", "ul li" };
    static const char* declarations[] = { "display: block", "margin: {}px", "padding: 0 {}px", "width: {}%",
                                          "color: c{}", "border: 1px solid", "--text-offset: 1 {}", "height: auto",
                                          "background-color: #{}", "font-size: {}px", "opacity: 0.5", "gap: {}" };
    auto fill = [](std::string text, const std::string& value) {
        if (const size_t at = text.find("{}"); at != std::string::npos)
            text.replace(at, 2, value);
        return text;
    };
    // One universal rule, as style sheets usually have.
    std::string css = "* { box-sizing: border-box }\n";
    for (int i = 1; i < count; ++i) {
        const std::string n = prefix + std::to_string(i);
        css += fill(shapes[i % std::size(shapes)], std::to_string(i)) + " { ";
        for (int d = 0; d < 3; ++d)
            css += fill(declarations[(i * 3 + d) % std::size(declarations)], n) + "; ";
        css += "}\n";
    }
    return css;
}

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
        const auto root = boundPage();
        // Candidate collection and matching of every rule, timed apart.
        auto start = std::chrono::steady_clock::now();
        std::vector<std::vector<HtmlNodePtr>> candidates;
        std::vector<css::CompiledSelectorPtr> compiled;
        {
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
        state.ResumeTiming();
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["collect_ms"] = collect / runs * 1e3;
    state.counters["match_ms"] = match / runs * 1e3;
    css::globalStyleSheets.clear();
}
BENCHMARK(BM_CascadePage)->Unit(benchmark::kMillisecond);

}
