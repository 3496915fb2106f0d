#include "../graphics/benchfont.h"
#include "allocations.h"
#include "app/core/eventdispatcher.h"
#include "graphics/drawpool/drawpoolmanager.h"
#include "graphics/text/fontmanager.h"
#include "ui/textedit/uitextedit.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace {

class TypingEdit : public UITextEdit
{
public:
    bool type(const std::string& text) { return onKeyText(text); }
};

// Paragraphs of words, as in a book, `bytes` long.
std::string bookText(size_t bytes)
{
    static const char* const Words[] = { "the", "knight", "rode", "north", "through", "snow", "and", "\xC3\xA9t\xC3\xA9",
                                         "wind", "until", "dawn", "came", "over", "hills" };
    std::string text;
    uint32_t seed = 777;
    int inParagraph = 0;
    while (text.size() < bytes) {
        seed = seed * 1103515245 + 12345;
        text += Words[(seed >> 16) % std::size(Words)];
        text += ++inParagraph % 60 == 0 ? "\n" : " ";
    }
    text.resize(bytes);
    return text;
}

// 2,000 characters typed into the middle of a multi-line book with wrap on;
// the text is restored after each run of 2,000 keystrokes.
void BM_TypeIntoBook(benchmark::State& state)
{
    constexpr int Keystrokes = 2000;
    auto font = benchFont();
    g_fonts.addFont(font);
    auto edit = std::make_shared<TypingEdit>();
    edit->setRect(Rect(0, 0, 300, 400));
    edit->setFont(font->getName());
    edit->setMultiline(true);
    edit->setTextWrap(true);
    const std::string book = bookText(static_cast<size_t>(state.range(0)));
    edit->setText(book);
    edit->setCursorPos(static_cast<int>(book.size() / 2));
    const int start = edit->getCursorPos();

    int typed = 0;
    size_t allocations = 0;
    int64_t counted = 0;
    const std::string key = "a";
    for (auto _ : state) {
        if (typed == Keystrokes) {
            state.PauseTiming();
            edit->setText(book);
            edit->setCursorPos(start);
            typed = 0;
            state.ResumeTiming();
        }
        const size_t before = allocationCount();
        benchmark::DoNotOptimize(edit->type(key));
        allocations += allocationCount() - before;
        ++counted;
        ++typed;
    }
    state.counters["allocs/key"] = benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(counted));
    state.counters["glyphRects"] = static_cast<double>(edit->getGlyphRects().size());
    edit->destroy();
    g_dispatcher.poll();
    g_fonts.clearFonts();
}
BENCHMARK(BM_TypeIntoBook)->Arg(1024)->Arg(10240)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// Building the foreground pool for 20 multi-line editors of 500 characters,
// each with a selection and a shown cursor, when nothing changed.
void BM_PoolBuildOfTwentyEditors(benchmark::State& state)
{
    auto font = benchFont();
    g_fonts.addFont(font);
    g_drawPool.init(32);
    g_drawPool.select(DrawPoolForeground);
    DrawPool* pool = g_drawPool.get(DrawPoolForeground);
    std::vector<std::shared_ptr<TypingEdit>> edits;
    for (int i = 0; i < 20; ++i) {
        auto edit = std::make_shared<TypingEdit>();
        edit->setRect(Rect((i % 4) * 310, (i / 4) * 200, 300, 190));
        edit->setFont(font->getName());
        edit->setMultiline(true);
        edit->setTextWrap(true);
        edit->setText(bookText(500));
        edit->setState(Fw::ActiveState, true);
        edit->setSelection(100, 300);
        edits.push_back(edit);
    }
    int64_t rebuilds = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        for (const auto& edit : edits) {
            if (frames > 0 && edit->isSelectionDirty())
                ++rebuilds;
            edit->drawSelf(DrawPoolForeground);
        }
        pool->publishFrame();
        pool->resetState();
        ++frames;
    }
    // Selection rebuilds follow every text-area update: none when nothing changed.
    state.counters["rebuilds/frame"] = benchmark::Counter(static_cast<double>(rebuilds) / static_cast<double>(frames));
    for (const auto& edit : edits)
        edit->destroy();
    g_dispatcher.poll();
    g_drawPool.resetSelectedPool();
    g_drawPool.terminate();
    g_fonts.clearFonts();
}
BENCHMARK(BM_PoolBuildOfTwentyEditors)->Unit(benchmark::kMicrosecond);

}

// A keystroke and a cursor move in a large multi-line text, without wrap:
// range(0) lines of 50 bytes, or with range(1) set one line of that many
// bytes, the cursor at its end. Compare each with the 100-line run: the cost
// should follow the lines that change, not the length of the text.
std::shared_ptr<TypingEdit> largeTextEdit(int64_t lines, int64_t lineBytes)
{
    auto font = benchFont();
    g_fonts.addFont(font);
    auto edit = std::make_shared<TypingEdit>();
    edit->setRect(Rect(0, 0, 600, 400));
    edit->setFont(font->getName());
    edit->setMultiline(true);
    std::string text;
    if (lineBytes > 0) {
        text.assign(static_cast<size_t>(lineBytes), 'x');
    } else {
        const std::string line(49, 'y');
        for (int64_t i = 0; i < lines; ++i)
            text += line + "\n";
    }
    edit->setText(text);
    edit->setCursorPos(static_cast<int>(text.size() / 2));
    if (lineBytes > 0)
        edit->setCursorPos(-1);
    return edit;
}

std::shared_ptr<TypingEdit> largeTextEdit(benchmark::State& state) { return largeTextEdit(state.range(0), state.range(1)); }

void largeTextSizes(benchmark::internal::Benchmark* bench)
{
    bench->Args({ 100, 0 })->Args({ 10000, 0 })->Args({ 1, 1 << 20 })->Unit(benchmark::kMillisecond);
}

// The editor's deferred events run here, before a later benchmark starts a
// script state that knows no such class.
void dropLargeTextEdit(const std::shared_ptr<TypingEdit>& edit)
{
    edit->destroy();
    g_dispatcher.poll();
    g_fonts.clearFonts();
}

// One operation per iteration: the time shown is the time of one.
void BM_KeystrokeInLargeText(benchmark::State& state)
{
    auto edit = largeTextEdit(state);
    bool typed = false;
    const size_t before = allocationCount();
    for (auto _ : state) {
        // A character typed, then taken back: the text stays as large.
        if (typed)
            edit->removeCharacter(false);
        else
            benchmark::DoNotOptimize(edit->type("a"));
        typed = !typed;
    }
    state.counters["allocs/key"] = benchmark::Counter(static_cast<double>(allocationCount() - before),
                                                      benchmark::Counter::kAvgIterations);
    dropLargeTextEdit(edit);
}
BENCHMARK(BM_KeystrokeInLargeText)->Apply(largeTextSizes);

void BM_CursorMoveInLargeText(benchmark::State& state)
{
    auto edit = largeTextEdit(state);
    bool right = false;
    for (auto _ : state) {
        edit->moveCursorHorizontally(right);
        right = !right;
    }
    dropLargeTextEdit(edit);
}
BENCHMARK(BM_CursorMoveInLargeText)->Apply(largeTextSizes);

// A frame of an unchanged large text, with a selection and a shown cursor.
void BM_DrawLargeText(benchmark::State& state)
{
    auto edit = largeTextEdit(state);
    g_drawPool.init(32);
    g_drawPool.select(DrawPoolForeground);
    DrawPool* pool = g_drawPool.get(DrawPoolForeground);
    edit->setState(Fw::ActiveState, true);
    const int cursor = edit->getCursorPos();
    edit->setSelection(std::max(0, cursor - 200), cursor);
    for (auto _ : state) {
        edit->drawSelf(DrawPoolForeground);
        pool->publishFrame();
        pool->resetState();
    }
    g_drawPool.resetSelectedPool();
    g_drawPool.terminate();
    dropLargeTextEdit(edit);
}
BENCHMARK(BM_DrawLargeText)->Apply(largeTextSizes);

// The three texts side by side, ms per keystroke (a character typed or
// taken back) and per cursor move, with each large case's ratio to the
// 100-line one: near 1 when the cost follows the changed lines only.
void BM_EditCostBySize(benchmark::State& state)
{
    constexpr int Operations = 200;
    const auto perOperation = [](const std::shared_ptr<TypingEdit>& edit, bool typing) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < Operations; ++i) {
            if (!typing)
                edit->moveCursorHorizontally(i % 2 != 0);
            else if (i % 2 == 0)
                edit->type("a");
            else
                edit->removeCharacter(false);
        }
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / Operations;
    };
    struct Size
    {
        const char* name;
        int64_t lines, lineBytes;
    };
    const Size sizes[] = { { "100lines", 100, 0 }, { "10000lines", 10000, 0 }, { "1MiBline", 1, 1 << 20 } };
    double key[3] = {}, move[3] = {};
    for (auto _ : state) {
        for (int k = 0; k < 3; ++k) {
            auto edit = largeTextEdit(sizes[k].lines, sizes[k].lineBytes);
            key[k] = perOperation(edit, true);
            move[k] = perOperation(edit, false);
            dropLargeTextEdit(edit);
        }
    }
    for (int k = 0; k < 3; ++k) {
        state.counters[std::string("key_ms_") + sizes[k].name] = key[k];
        state.counters[std::string("move_ms_") + sizes[k].name] = move[k];
    }
    state.counters["key_ratio_10000lines"] = key[0] > 0 ? key[1] / key[0] : 0;
    state.counters["key_ratio_1MiBline"] = key[0] > 0 ? key[2] / key[0] : 0;
}
BENCHMARK(BM_EditCostBySize)->Iterations(1)->Unit(benchmark::kMillisecond);
