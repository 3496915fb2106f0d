#include "textscene.h"
#include "ui/base/textmarkup.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

namespace {

// Console-like coloured lines: a time, a clickable name and highlighted words.
std::vector<std::string> colouredLines(int count)
{
    static const char* const Words[] = { "hello", "trading", "sword", "of", "fire", "for", "gold", "at", "the", "depot", "ok" };
    static const char* const Colors[] = { "red", "#ffcc00", "white", "rgb(10, 200, 30)", "#1f8fff" };
    std::vector<std::string> lines;
    uint32_t seed = 777;
    for (int i = 0; i < count; ++i) {
        std::string line = "{12:" + std::to_string(10 + i % 50) + ", gray} {[text-event]Player" + std::to_string(i % 37) +
                           "[/text-event], #c0c0ff}:";
        for (int w = 4 + i % 16; w > 0; --w) {
            seed = seed * 1103515245 + 12345;
            const char* word = Words[(seed >> 16) % std::size(Words)];
            if ((seed >> 8) % 5 == 0)
                line += std::string(" {") + word + ", " + Colors[(seed >> 4) % std::size(Colors)] + "}";
            else if ((seed >> 8) % 7 == 0)
                line += std::string(" [text-event]") + word + "[/text-event]";
            else
                line += std::string(" ") + word;
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

std::string joinedLine(size_t bytes)
{
    std::string text;
    const auto lines = colouredLines(400);
    for (size_t i = 0; text.size() < bytes; ++i)
        text += lines[i % lines.size()] + ' ';
    text.resize(bytes);
    return text;
}

// setColoredText, its layout and the rebuild of glyphs, areas and underlines.
void BM_ColouredChatLines(benchmark::State& state)
{
    TextScene scene;
    const auto lines = colouredLines(500);
    std::vector<UIWidgetPtr> labels;
    for (int i = 0; i < 500; ++i)
        labels.push_back(scene.add(Rect(0, i * 16, 320, 16), UIWidget::EVENT_TEXT_CLICK));
    size_t round = 0;
    for (auto _ : state) {
        ++round;
        for (size_t i = 0; i < labels.size(); ++i) {
            labels[i]->setColoredText(lines[(i + round) % lines.size()]);
            labels[i]->drawText(labels[i]->getRect());
        }
        scene.endFrame();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 500);
}
BENCHMARK(BM_ColouredChatLines)->Unit(benchmark::kMicrosecond);

// One 64 KB coloured line: the scanners keep a flat stack at any length.
void BM_ColouredLongLine(benchmark::State& state)
{
    TextScene scene;
    const std::string text[2] = { joinedLine(64 * 1024), joinedLine(64 * 1024 - 7) };
    const UIWidgetPtr label = scene.add(Rect(0, 0, 400, 16), UIWidget::EVENT_TEXT_CLICK);
    size_t round = 0;
    for (auto _ : state) {
        label->setColoredText(text[++round % 2]);
        label->drawText(label->getRect());
        scene.endFrame();
    }
}
BENCHMARK(BM_ColouredLongLine)->Unit(benchmark::kMicrosecond);

// Both patterns over 1 KB lines: the scanners, then std::regex as reference.
size_t scanParts(const std::string& text)
{
    size_t found = 0;
    textmarkup::ColorPart part;
    for (size_t from = 0; textmarkup::findColorPart(text, from, part); from = part.end)
        ++found;
    textmarkup::EventSpanScanner scanner(text);
    textmarkup::EventSpan span;
    for (size_t from = 0; scanner.find(from, span); from = span.end)
        ++found;
    return found;
}

size_t regexParts(const std::string& text)
{
    static const std::regex colorPattern("\\{([^\\}]+),[ ]*([^\\}]+)\\}");
    static const std::regex spanPattern("\\[text-event\\](.*?)\\[/text-event\\]");
    size_t found = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), colorPattern); it != std::sregex_iterator(); ++it)
        ++found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), spanPattern); it != std::sregex_iterator(); ++it)
        ++found;
    return found;
}

void BM_MarkupScannersOn1KbLines(benchmark::State& state)
{
    const std::string line = joinedLine(1024);
    if (scanParts(line) != regexParts(line))
        state.SkipWithError("the scanners and std::regex disagree");
    double scannerNs = 0;
    double regexNs = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(scanParts(line));
        auto middle = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(regexParts(line));
        auto end = std::chrono::steady_clock::now();
        scannerNs += std::chrono::duration<double, std::nano>(middle - start).count();
        regexNs += std::chrono::duration<double, std::nano>(end - middle).count();
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["scanner_ns"] = scannerNs / n;
    state.counters["regex_ns"] = regexNs / n;
    state.counters["regex/scanner"] = regexNs / scannerNs;
}
BENCHMARK(BM_MarkupScannersOn1KbLines);

}
