// Particle effects: 20 effects of about 2,000 particles each, polled one
// step a frame and rendered into the Foreground pool; and the poll after a
// ten-minute stall, which the catch-up cap bounds to 60 steps per system.
#include "allocationcounter.h"
#include "app/core/clock.h"
#include "graphics/drawpool/drawpoolmanager.h"
#include "graphics/particles/particlemanager.h"
#include "resources/resourcemanager.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include <unistd.h>

namespace {

constexpr int Effects = 20;

// 60 bursts of 17 a second living 2 s: about 2,040 particles per effect.
constexpr const char* EffectFile = "Particle\n"
                                   "  name: spark\n"
                                   "  duration: 2\n"
                                   "  size: 6 6\n"
                                   "  final-size: 1 1\n"
                                   "  colors: red yellow #ffffff00\n"
                                   "  colors-stops: 0 0.5 1\n"
                                   "Effect\n"
                                   "  name: fountain\n"
                                   "  System\n"
                                   "    Emitter\n"
                                   "      particle-type: spark\n"
                                   "      burst-rate: 60\n"
                                   "      burst-count: 17\n"
                                   "    GravityAffector\n"
                                   "      gravity: 30\n";

class Scene
{
public:
    Scene()
    {
        m_root = std::filesystem::temp_directory_path() / ("qen-particle-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_root);
        std::ofstream(m_root / "fountain.kvps") << EffectFile;
        g_resources.init(nullptr);
        g_resources.addSearchPath(m_root.string());
        g_clock.pinForTesting(m_now);
        g_clock.update();
        g_drawPool.init(32);
        g_particles.importParticle("/fountain");
        for (int i = 0; i < Effects; ++i)
            m_effects.push_back(g_particles.createEffect("fountain"));
        for (int i = 0; i < 200; ++i) // past the first lifetimes: the population is steady
            frame();
    }

    ~Scene()
    {
        m_effects.clear();
        g_particles.terminate();
        g_drawPool.terminate();
        g_resources.terminate();
        g_clock.pinForTesting(-1);
        g_clock.update();
        std::filesystem::remove_all(m_root);
    }

    void advance(int64_t micros)
    {
        m_now += micros;
        g_clock.pinForTesting(m_now);
        g_clock.update();
    }

    void frame()
    {
        advance(ParticleSystem::StepMicros);
        g_particles.poll();
        render();
    }

    // A whole Foreground frame: recorded, published and taken as the main
    // thread takes it.
    void render()
    {
        g_drawPool.preDraw(DrawPoolForeground, [this] {
            for (const auto& effect : m_effects)
                effect->render();
        });
        g_drawPool.get(DrawPoolForeground)->takeFrame();
    }

    static size_t objectCount() { return g_drawPool.get(DrawPoolForeground)->getDrawingObjects().size(); }

    size_t particleCount() const
    {
        size_t count = 0;
        for (const auto& effect : m_effects) {
            for (const auto& system : effect->getSystems())
                count += system->getParticles().size();
        }
        return count;
    }

private:
    std::filesystem::path m_root;
    int64_t m_now{ 1'000'000'000 };
    std::vector<ParticleEffectPtr> m_effects;
};

// Runs one part of a frame per iteration and reports its heap allocations.
template<typename Part>
void runCounted(benchmark::State& state, Scene& scene, Part part, const char* counter)
{
    uint64_t allocations = 0;
    for (auto _ : state) {
        const uint64_t before = allocationCount();
        part();
        allocations += allocationCount() - before;
    }
    state.counters[counter] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
    state.counters["particles"] = static_cast<double>(scene.particleCount());
    state.counters["objects"] = static_cast<double>(Scene::objectCount());
}

void BM_Poll(benchmark::State& state)
{
    Scene scene;
    runCounted(
        state, scene,
        [&] {
            scene.advance(ParticleSystem::StepMicros);
            g_particles.poll();
        },
        "allocations_per_poll");
}
BENCHMARK(BM_Poll)->Unit(benchmark::kMillisecond);

void BM_Render(benchmark::State& state)
{
    Scene scene;
    runCounted(state, scene, [&] { scene.render(); }, "allocations_per_render");
}
BENCHMARK(BM_Render)->Unit(benchmark::kMillisecond);

void BM_PollAndRender(benchmark::State& state)
{
    Scene scene;
    runCounted(state, scene, [&] { scene.frame(); }, "allocations_per_frame");
}
BENCHMARK(BM_PollAndRender)->Unit(benchmark::kMillisecond);

void BM_PollAfterStall(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state) {
        scene.advance(600'000'000);
        g_particles.poll();
    }
    state.counters["steps_per_system"] = static_cast<double>(ParticleSystem::MaxCatchUpSteps);
    state.counters["particles"] = static_cast<double>(scene.particleCount());
}
BENCHMARK(BM_PollAfterStall)->Unit(benchmark::kMillisecond);

}
