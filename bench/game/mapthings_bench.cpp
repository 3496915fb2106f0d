// What the map draws of short-lived things and texts each frame: 1,000
// effects and 200 missiles, 100 speech bubbles, and bubbles taking lines.
#include "benchtypes.h"

#include "app/core/graphicalapplication.h"
#include "game/objects/effect.h"
#include "game/objects/missile.h"
#include "game/objects/statictext.h"
#include "graphics/drawpool/drawpoolmanager.h"
#include "graphics/fontfixtures.h"
#include "graphics/text/fontmanager.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace gamebench;

void BM_EffectsAndMissilesFrame(benchmark::State& state)
{
    TypesFixture fixture;
    if (!fixture.loaded()) {
        state.SkipWithError("fixture types not loaded");
        return;
    }
    MapPool pool;
    std::vector<EffectPtr> effects;
    for (int i = 0; i < 1000; ++i) {
        auto effect = Effect::create();
        effect->setId(static_cast<uint16_t>(1 + i % Types));
        effect->setPosition(Position(static_cast<uint16_t>(100 + i % 15), static_cast<uint16_t>(100 + i / 15 % 11), 7));
        effect->setPermanent(true);
        effect->onAppear();
        effects.push_back(std::move(effect));
    }
    std::vector<MissilePtr> missiles;
    for (int i = 0; i < 200; ++i) {
        auto missile = Missile::create();
        missile->setId(1);
        missile->setPath(Position(100, 100, 7), Position(static_cast<uint16_t>(95 + i % 11), static_cast<uint16_t>(95 + i / 11 % 11), 7));
        missiles.push_back(std::move(missile));
    }
    CountingSink sink;
    const auto frame = [&] {
        pool.beginFrame();
        for (const auto& effect : effects)
            effect->draw(Point(64, 64), true, &sink);
        for (const auto& missile : missiles)
            missile->draw(Point(64, 64), true, &sink);
        pool.endFrame();
    };
    for (int i = 0; i < 3; ++i)
        frame();
    size_t allocations = 0;
    for (auto _ : state) {
        const size_t before = benchheap::allocations.load();
        frame();
        allocations += benchheap::allocations.load() - before;
    }
    benchmark::DoNotOptimize(sink.count);
    state.counters["allocs/frame"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_EffectsAndMissilesFrame)->Unit(benchmark::kMicrosecond);

// A font of 5 × 10 glyphs, "map-text".
class TextFixture
{
public:
    TextFixture()
    {
        g_logger.setLevel(Fw::LogError);
        g_fonts.addFont(fixtures::syntheticFont(5, Size(0, 0), 10, "map-text"));
        // Without frames drawn the application would count as optimising.
        g_app.optimize(false);
    }
    ~TextFixture()
    {
        g_app.optimize(true);
        g_fonts.clearFonts();
    }
};

void BM_StaticTextsFrame(benchmark::State& state)
{
    TextFixture fonts;
    g_drawPool.init(32);
    g_drawPool.select(DrawPoolForeground);
    DrawPool* pool = g_drawPool.get(DrawPoolForeground);
    std::vector<StaticTextPtr> texts;
    for (int i = 0; i < 100; ++i) {
        auto text = StaticText::create();
        text->setFont("map-text");
        for (int line = 0; line < 3; ++line)
            text->addMessage("Speaker " + std::to_string(i), Kvc::MessageMode::Say, "a line of some forty bytes, said aloud " + std::to_string(line));
        texts.push_back(std::move(text));
    }
    const Rect visible(0, 0, 1280, 1024);
    const auto frame = [&] {
        pool->resetState();
        for (size_t i = 0; i < texts.size(); ++i)
            texts[i]->drawText(Point(static_cast<int>(i % 10) * 128, static_cast<int>(i / 10) * 100 + 60), visible);
        pool->publishFrame();
    };
    for (int i = 0; i < 3; ++i)
        frame();
    size_t allocations = 0;
    for (auto _ : state) {
        const size_t before = benchheap::allocations.load();
        frame();
        allocations += benchheap::allocations.load() - before;
    }
    state.counters["allocs/frame"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
    g_drawPool.resetSelectedPool();
    g_drawPool.terminate();
}
BENCHMARK(BM_StaticTextsFrame)->Unit(benchmark::kMicrosecond);

// A bubble holding its 11 lines takes one more: the oldest leaves, the text
// is composed and wrapped again.
void BM_AddMessageWithElevenLines(benchmark::State& state)
{
    TextFixture fonts;
    const auto text = StaticText::create();
    text->setFont("map-text");
    for (size_t line = 0; line < StaticText::MaxLines; ++line)
        text->addMessage("Speaker", Kvc::MessageMode::Say, "a line of some forty bytes, said aloud");
    for (auto _ : state)
        benchmark::DoNotOptimize(text->addMessage("Speaker", Kvc::MessageMode::Say, "a line of some forty bytes, said aloud"));
    state.counters["ns/call"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AddMessageWithElevenLines);

} // namespace
