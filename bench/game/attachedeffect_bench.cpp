// A frame of 10,000 animated things: the shared sequences of their types and
// their attached effects, timed per call with the heap counted.
#include "../allocations.h"

#include "game/attachedeffect.h"
#include "game/kit/fixturetypes.h"
#include "game/things/animator.h"
#include "game/things/lightsink.h"
#include "game/things/thingtypemanager.h"
#include "app/core/logger.h"
#include "net/gamefeature.h"
#include "net/gamehook.h"
#include "resources/resourcemanager.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace {

constexpr int Things = 10000;
constexpr int Types = 50;

// Effects 1..50 of three to eight phases with enhanced animations, and
// creature 1, always animated, for the effects that follow an outfit.
class TypesFixture
{
public:
    TypesFixture()
    {
        g_logger.setLevel(Fw::LogError);
        g_resources.init(nullptr);
        m_folder = std::filesystem::temp_directory_path() / "qen-bench-game";
        std::filesystem::create_directories(m_folder);
        qentest::FixtureTypes types;
        types.items.push_back(qentest::FixtureType());
        types.creatures.push_back(qentest::FixtureType().patterns(4).phases(4, 150).flag(ThingAttrAnimateAlways));
        for (int i = 0; i < Types; ++i)
            types.effects.push_back(qentest::FixtureType().phases(static_cast<uint8_t>(3 + i % 6), 75 + 25 * (i % 4), i % 3 == 0 ? -1 : 0));
        const std::string dat = types.dat();
        std::ofstream(m_folder / "bench.dat", std::ios::binary).write(dat.data(), static_cast<std::streamsize>(dat.size()));
        g_resources.addSearchPath(m_folder.string(), true);
        g_gameHook.setClientVersion(qentest::FixtureTypes::Version);
        g_gameHook.setFeature(Kvc::GameEnhancedAnimations, true);
        g_things.init();
        m_loaded = g_things.loadDat("/bench.dat");
    }
    ~TypesFixture()
    {
        g_things.clear();
        g_resources.terminate();
        std::filesystem::remove_all(m_folder);
    }
    bool loaded() const { return m_loaded; }

private:
    std::filesystem::path m_folder;
    bool m_loaded = false;
};

class CountingSink : public LightSink
{
public:
    void addLightSource(const Point&, const Light&, float) override { ++count; }
    size_t count = 0;
};

void reportPerCall(benchmark::State& state, size_t allocations)
{
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * Things);
    state.counters["ns/call"] = benchmark::Counter(static_cast<double>(state.iterations()) * Things,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs/frame"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}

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
    // Warm-up frame.
    for (const auto& effect : effects)
        effect->draw(Point(64, 64), false, lightPass ? &sink : nullptr, !lightPass);
    size_t allocations = 0;
    for (auto _ : state) {
        const size_t before = benchheap::allocations.load();
        for (const auto& effect : effects)
            effect->draw(Point(64, 64), false, lightPass ? &sink : nullptr, !lightPass);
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
