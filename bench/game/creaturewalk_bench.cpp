// 200 creatures walking back and forth: one frame is 16 ms of the clock and
// a poll of the dispatcher that runs their walk updates.
#include "benchtypes.h"

#include "app/core/clock.h"
#include "app/core/eventdispatcher.h"
#include "game/creatures/creaturefactory.h"
#include "game/creatures/creature.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace gamebench;

constexpr int Walkers = 200;
constexpr int64_t FrameMs = 16;

class WalkingCrowd
{
public:
    WalkingCrowd()
    {
        g_dispatcher.init();
        g_clock.pinForTesting(m_millis * 1000);
        g_clock.update();
        Outfit look;
        look.setCategory(ThingCategoryCreature);
        look.setId(1);
        for (int i = 0; i < Walkers; ++i) {
            CreaturePtr creature = createCreatureOfType(static_cast<uint8_t>(i % 3));
            creature->setOutfit(look, false);
            // Speeds 150 to 349 give steps of 450 to 1000 ms.
            creature->setSpeed(static_cast<uint16_t>(150 + i));
            creature->setPosition(Position(100 + i % 20, 100 + i / 20, 7));
            m_creatures.push_back(std::move(creature));
        }
    }
    ~WalkingCrowd()
    {
        for (const CreaturePtr& creature : m_creatures)
            creature->stopWalk();
        frame();
        m_creatures.clear();
        g_clock.pinForTesting(-1);
        g_clock.update();
    }

    // Steps every creature that stands back to the other tile, then runs a frame.
    void frame()
    {
        for (const CreaturePtr& creature : m_creatures)
            stepAside(*creature);
        m_millis += FrameMs;
        g_clock.pinForTesting(m_millis * 1000);
        g_clock.update();
        g_dispatcher.poll();
    }

private:
    int64_t m_millis{ 1'000'000 };
    std::vector<CreaturePtr> m_creatures;
};

void BM_WalkingCreaturesFrame(benchmark::State& state)
{
    TypesFixture fixture;
    if (!fixture.loaded()) {
        state.SkipWithError("fixture types not loaded");
        return;
    }
    WalkingCrowd crowd;
    // Warm-up: every creature has stepped and the event blocks are recycled.
    for (int i = 0; i < 1000; ++i)
        crowd.frame();
    size_t allocations = 0;
    for (auto _ : state) {
        const size_t before = benchheap::allocations.load();
        crowd.frame();
        allocations += benchheap::allocations.load() - before;
    }
    reportPerCall(state, allocations, Walkers);
}
BENCHMARK(BM_WalkingCreaturesFrame)->Unit(benchmark::kMicrosecond);

} // namespace
