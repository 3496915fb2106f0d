// 200 creatures of an always animated look, 60 of them walking, drawn into
// the real map pool and their names and health bars into the
// creature-information pool, one frame of each per iteration: ns per
// creature and heap allocations per frame after a warm-up.
#include "benchtypes.h"

#include "app/core/clock.h"
#include "app/core/eventdispatcher.h"
#include "game/creatures/creature.h"
#include "game/creatures/creaturefactory.h"
#include "game/base/gameconfig.h"
#include "game/base/mapplacement.h"
#include "graphics/fontfixtures.h"
#include "graphics/text/fontmanager.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace gamebench;

constexpr int Creatures = 200;
constexpr int Walking = 60;
constexpr int64_t FrameMs = 16;

class Crowd
{
public:
    Crowd()
    {
        g_dispatcher.init();
        g_clock.pinForTesting(m_millis * 1000);
        g_clock.update();
        g_fonts.addFont(fixtures::syntheticFont(5, Size(0, 0), 10, "map-text"));
        g_gameConfig.loadFonts();
        Outfit look;
        look.setCategory(ThingCategoryCreature);
        look.setId(1);
        for (int i = 0; i < Creatures; ++i) {
            CreaturePtr creature = createCreatureOfType(static_cast<uint8_t>(i % 3));
            creature->setOutfit(look, false);
            creature->setSpeed(static_cast<uint16_t>(150 + i));
            creature->setName("Creature " + std::to_string(i));
            creature->setHealthPercent(static_cast<uint8_t>(1 + i % 100));
            creature->setPosition(Position(93 + i % 14, 95 + i / 14 % 10, 7));
            m_creatures.push_back(std::move(creature));
        }
        m_info.rect = Rect(0, 0, 480, 352);
        m_info.srcRect = m_info.rect;
        m_info.camera = Position(100, 100, 7);
        m_info.awareRange = { 8, 6, 9, 7 };
        g_drawPool.init(32);
    }
    ~Crowd()
    {
        for (const CreaturePtr& creature : m_creatures)
            creature->stopWalk();
        step();
        m_creatures.clear();
        g_drawPool.resetSelectedPool();
        g_drawPool.terminate();
        g_fonts.clearFonts();
        g_clock.pinForTesting(-1);
        g_clock.update();
    }

    // The first creatures step back and forth; the clock moves one frame.
    void step()
    {
        for (int i = 0; i < Walking && i < static_cast<int>(m_creatures.size()); ++i)
            stepAside(*m_creatures[static_cast<size_t>(i)]);
        m_millis += FrameMs;
        g_clock.pinForTesting(m_millis * 1000);
        g_clock.update();
        g_dispatcher.poll();
    }

    void drawFrame()
    {
        frame([](Creature& creature, const Point& dest) { creature.draw(dest, true, nullptr); });
    }
    void drawInformationFrame()
    {
        g_drawPool.get(DrawPoolMapLayer)->resetState();
        frame([&](Creature& creature, const Point& dest) {
            creature.drawInformation(m_info, dest, DrawFlag::HealthBars | DrawFlag::Names);
        });
        DrawPool* layer = g_drawPool.get(DrawPoolMapLayer);
        layer->publishFrame();
        layer->takeFrame();
    }

private:
    // Creatures draw from the map pass, which has the map pool selected.
    template<typename Draw>
    void frame(Draw draw)
    {
        DrawPool* pool = g_drawPool.get(DrawPoolMap);
        g_drawPool.select(DrawPoolMap);
        pool->resetState();
        for (const CreaturePtr& creature : m_creatures) {
            const Position& at = creature->getPosition();
            draw(*creature, Point((at.x - 93) * 32, (at.y - 95) * 32));
        }
        pool->publishFrame();
        pool->takeFrame();
    }

    int64_t m_millis{ 1'000'000 };
    std::vector<CreaturePtr> m_creatures;
    MapPlacement m_info;
};

template<void (Crowd::*Frame)()>
void runFrames(benchmark::State& state)
{
    TypesFixture fixture;
    if (!fixture.loaded()) {
        state.SkipWithError("fixture types not loaded");
        return;
    }
    Crowd crowd;
    // Warm-up: every walker has stepped both ways and the pools' buffers have grown.
    for (int i = 0; i < 10000; ++i) {
        crowd.step();
        (crowd.*Frame)();
    }
    size_t allocations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        crowd.step();
        state.ResumeTiming();
        const size_t before = benchheap::allocations.load();
        (crowd.*Frame)();
        allocations += benchheap::allocations.load() - before;
    }
    reportPerCall(state, allocations, Creatures);
}

void BM_CreatureDraw(benchmark::State& state)
{
    runFrames<&Crowd::drawFrame>(state);
}
BENCHMARK(BM_CreatureDraw)->Unit(benchmark::kMicrosecond);

void BM_CreatureInformationDraw(benchmark::State& state)
{
    runFrames<&Crowd::drawInformationFrame>(state);
}
BENCHMARK(BM_CreatureInformationDraw)->Unit(benchmark::kMicrosecond);

} // namespace
