#include "../graphics/benchfont.h"
#include "allocations.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/fontmanager.h"
#include "ui/textedit/uitextedit.h"

#include <benchmark/benchmark.h>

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
    g_drawPool.resetSelectedPool();
    g_drawPool.terminate();
    g_fonts.clearFonts();
}
BENCHMARK(BM_PoolBuildOfTwentyEditors)->Unit(benchmark::kMicrosecond);

}
