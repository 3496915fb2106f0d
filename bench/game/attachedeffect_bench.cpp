// A frame of 10,000 animated things: the shared sequences of their types and
// their attached effects, timed per call with the heap counted.
#include "benchtypes.h"

#include "game/objects/attachedeffect.h"
#include "game/things/types/animator.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace gamebench;

// Each thing asks its type's shared sequence for the phase, as items do.
void BM_AnimatorPhaseToDraw(benchmark::State& state)
{
    TypesFixture fixture;
    if (!fixture.loaded()) {
        state.SkipWithError("fixture types not loaded");
        return;
    }
    std::vector<Animator> animators;
    for (int id = 1; id <= Types; ++id)
        animators.push_back(*g_things.getRawThingType(static_cast<uint16_t>(id), ThingCategoryEffect)->getIdleAnimator());
    size_t allocations = 0;
    for (auto _ : state) {
        const size_t before = benchheap::allocations.load();
        unsigned sum = 0;
        for (int i = 0; i < Things; ++i)
            sum += animators[static_cast<size_t>(i % Types)].phaseToDraw();
        benchmark::DoNotOptimize(sum);
        allocations += benchheap::allocations.load() - before;
    }
    reportPerCall(state, allocations);
}
BENCHMARK(BM_AnimatorPhaseToDraw)->Unit(benchmark::kMicrosecond);

// Each thing draws one attached effect of its own timer: arg 0 the map pass
// (phase and loop advance), arg 1 the light pass into a sink.
void BM_AttachedEffectDraw(benchmark::State& state)
{
    TypesFixture fixture;
    if (!fixture.loaded()) {
        state.SkipWithError("fixture types not loaded");
        return;
    }
    std::vector<AttachedEffectPtr> effects;
    effects.reserve(Things);
    for (int i = 0; i < Things; ++i) {
        const bool creature = i % 5 == 0;
        auto effect = AttachedEffect::create(creature ? 1 : static_cast<uint16_t>(1 + i % Types),
                                             creature ? ThingCategoryCreature : ThingCategoryEffect);
        effect->setBounce(0, 8, 200);
        effect->setLight(Light(2, 215));
        effects.push_back(std::move(effect));
    }
    const bool lightPass = state.range(0) == 1;
    CountingSink sink;
    MapPool pool;
    const auto frame = [&] {
        pool.beginFrame();
        for (const auto& effect : effects)
            effect->draw(Point(64, 64), false, lightPass ? &sink : nullptr, !lightPass);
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
    reportPerCall(state, allocations);
}
BENCHMARK(BM_AttachedEffectDraw)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The phase alone, by the effects' own timers and the types' animators.
void BM_AttachedEffectPhaseToDraw(benchmark::State& state)
{
    TypesFixture fixture;
    if (!fixture.loaded()) {
        state.SkipWithError("fixture types not loaded");
        return;
    }
    std::vector<AttachedEffectPtr> effects;
    for (int i = 0; i < Things; ++i)
        effects.push_back(AttachedEffect::create(static_cast<uint16_t>(1 + i % Types), ThingCategoryEffect));
    size_t allocations = 0;
    for (auto _ : state) {
        const size_t before = benchheap::allocations.load();
        int sum = 0;
        for (const auto& effect : effects)
            sum += effect->getPhaseToDraw();
        benchmark::DoNotOptimize(sum);
        allocations += benchheap::allocations.load() - before;
    }
    reportPerCall(state, allocations);
}
BENCHMARK(BM_AttachedEffectPhaseToDraw)->Unit(benchmark::kMicrosecond);

} // namespace
