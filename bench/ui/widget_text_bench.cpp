#include "allocations.h"
#include "textscene.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Chat-like lines: a time, a name and a few dozen words.
std::vector<std::string> chatLines(int count)
{
    static const char* const Words[] = { "hello", "anyone", "trading", "sword", "of", "fire", "for", "gold", "meet", "me",
                                         "at", "the", "depot", "\xC3\xA9t\xC3\xA9", "\xE2\x80\x94", "ok", "thanks", "later" };
    std::vector<std::string> lines;
    uint32_t seed = 12345;
    for (int i = 0; i < count; ++i) {
        std::string line = "12:" + std::to_string(10 + i % 50) + " Player" + std::to_string(i % 37) + ":";
        const int words = 4 + i % 20;
        for (int w = 0; w < words; ++w) {
            seed = seed * 1103515245 + 12345;
            line += ' ';
            line += Words[(seed >> 16) % std::size(Words)];
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// setText, its layout and the glyph rebuild of the next draw, per line.
void BM_ChatLinesSetLayoutDraw(benchmark::State& state)
{
    TextScene scene;
    const auto lines = chatLines(500);
    std::vector<UIWidgetPtr> labels;
    for (int i = 0; i < 500; ++i)
        labels.push_back(scene.add(Rect(0, i * 16, 320, 16)));
    size_t round = 0;
    for (auto _ : state) {
        ++round;
        for (size_t i = 0; i < labels.size(); ++i) {
            labels[i]->setText(lines[(i + round) % lines.size()]);
            labels[i]->drawText(labels[i]->getRect());
        }
        scene.endFrame();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 500);
}
BENCHMARK(BM_ChatLinesSetLayoutDraw)->Unit(benchmark::kMicrosecond);

// One 64 KB line wrapped to a 400 px column.
void BM_LongLineSetLayoutDraw(benchmark::State& state)
{
    TextScene scene;
    const auto lines = chatLines(2000);
    std::string text[2];
    for (auto& t : text) {
        for (size_t i = 0; t.size() < 64 * 1024; ++i)
            t += lines[(i + (&t - text)) % lines.size()] + ' ';
        t.resize(64 * 1024);
    }
    const UIWidgetPtr label = scene.add(Rect(0, 0, 400, 16));
    size_t round = 0;
    for (auto _ : state) {
        label->setText(text[++round % 2]);
        label->drawText(label->getRect());
        scene.endFrame();
    }
}
BENCHMARK(BM_LongLineSetLayoutDraw)->Unit(benchmark::kMicrosecond);

// An unchanged label: the glyph quads are reused, only the buffer is added.
void BM_WarmDrawOfAnUnchangedLabel(benchmark::State& state)
{
    TextScene scene;
    const UIWidgetPtr label = scene.add(Rect(0, 0, 320, 16));
    label->setText(chatLines(1).front());
    label->drawText(label->getRect());
    scene.endFrame();
    size_t allocations = 0;
    for (auto _ : state) {
        const size_t before = allocationCount();
        label->drawText(label->getRect());
        allocations += allocationCount() - before;
        scene.endFrame();
    }
    state.counters["allocs/draw"] = benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_WarmDrawOfAnUnchangedLabel);

}
