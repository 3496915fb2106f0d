// Whole map view frames: the processing thread's build of the map, creature
// information, light and foreground-map pools (CPU per frame, p50 and p99),
// heap allocations per steady frame once warm, and, with a display, the main
// thread's replay of those pools with its GL draw calls. The model's own
// step (walks, texts coming and going) runs between frames, untimed.
#include "../benchtypes.h"
#include "../../graphics/glstartup.h"
#include "../../threadseconds.h"
#include "machineload.h"

#include "app/core/eventdispatcher.h"
#include "app/core/threadpool.h"
#include "game/objects/animatedtext.h"
#include "game/objects/effect.h"
#include "game/objects/item.h"
#include "game/kit/gameclock.h"
#include "game/map/mapframe.h"
#include "game/map/core/map.h"
#include "game/map/view/mapview.h"
#include "game/objects/missile.h"
#include "game/objects/statictext.h"
#include "graphics/painter/glcounters.h"

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

const Position Camera(1000, 1000, 7);
constexpr int Creatures = 60;
constexpr int Walkers = 20;
constexpr int Effects = 30;
constexpr int Missiles = 10;
constexpr int Texts = 100;
// Ten seconds of frames: the pools' recycled buffers reach the sizes the
// moving walkers need; a large view, much slower a frame, gets one second.
constexpr int WarmUpFrames = 600;
constexpr int LargeWarmUpFrames = 60;

size_t allocations()
{
    return benchheap::allocations.load(std::memory_order_relaxed);
}

// The scene of the issue around the camera: every floor from 0 to 7 filled
// over the view, creatures with names and bars, a third of them walking,
// effects, missiles and texts, at night.
class Scene
{
public:
    explicit Scene(const Size& dimension)
    {
        g_drawPool.init(32);
        g_map.init();
        g_map.setCentralPosition(Camera);
        m_view = std::make_shared<MapView>();
        MapViewPlatform platform;
        platform.hudScale = [] { return 1.0f; };
        platform.mousePosition = [] { return Point(); };
        m_view->setPlatform(std::move(platform));
        g_map.registerMapView(m_view);
        m_view->setLimitVisibleDimension(false);
        m_view->setVisibleDimension(dimension);
        m_view->setCameraPosition(Camera);
        m_view->setDrawLights(true);
        g_map.setWorldLight({ 40, 215 });
        m_view->updateRect(Rect(0, 0, 1280, 1024));

        const Size& drawn = m_view->getDrawDimension();
        const int halfWidth = drawn.width / 2 + 1;
        const int halfHeight = drawn.height / 2 + 1;
        for (int z = 0; z <= 7; ++z)
            for (int y = -halfHeight; y <= halfHeight; ++y)
                for (int x = -halfWidth; x <= halfWidth; ++x)
                    g_map.addThing(Item::create(100), Position(Camera.x + x + 7 - z, Camera.y + y + 7 - z, static_cast<uint8_t>(z)), -1);

        const int spread = std::min(dimension.width, dimension.height) / 2;
        for (int i = 0; i < Creatures; ++i) {
            const CreaturePtr creature = gamebench::namedCreature(i, static_cast<uint8_t>(20 + i));
            const Position at(Camera.x - spread + 1 + i * 7 % (2 * spread - 2), Camera.y - spread + 1 + i * 3 % (2 * spread - 2), 7);
            g_map.addThing(creature, at, -1);
            m_creatures.push_back(creature);
        }
        for (int i = 0; i < Effects; ++i) {
            const EffectPtr effect = Effect::create();
            effect->setId(static_cast<uint16_t>(1 + i % gamebench::Types));
            g_map.addThing(effect, Position(Camera.x - 5 + i % 11, Camera.y - 3 + i / 11, 7), -1);
        }
        for (int i = 0; i < Missiles; ++i) {
            const MissilePtr missile = Missile::create();
            missile->setId(1);
            const Position from(Camera.x - 4 + i, Camera.y - 2, 7);
            missile->setPath(from, Position(from.x + 3, from.y + 4, 7));
            g_map.addThing(missile, from, -1);
        }
        addTexts();
        m_clock.poll();
    }
    ~Scene()
    {
        g_map.unregisterMapView(m_view);
        m_view.reset();
        for (const auto& creature : m_creatures)
            g_map.removeCreatureById(creature->getId());
        m_creatures.clear();
        g_map.init();
        g_map.shutdown();
        m_clock.poll();
        g_drawPool.terminate();
        g_mainDispatcher.poll();
    }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // The model between frames: walkers step, a frame's time passes, and
    // texts that ran out are replaced.
    void step()
    {
        for (int i = 0; i < Walkers; ++i)
            gamebench::stepAside(*m_creatures[i]);
        m_clock.advance(16);
        if (++m_steps % 50 == 0)
            addTexts();
        // Texts come and go in text dispatcher tasks: model work.
        g_textDispatcher.poll();
    }

    void build() { mapframe::build(*m_view, Rect(0, 0, 1280, 1024)); }

    // Without a display: the frames handed on unreplayed.
    static void dropFrames()
    {
        for (const DrawPoolType type : mapframe::Pools)
            g_drawPool.get(type)->takeFrame();
    }

    // One collection of the visible tiles, as after a camera move.
    void refresh() { m_view->refreshVisibleTiles(); }
    size_t cachedTiles() const
    {
        size_t tiles = 0;
        for (uint8_t z = 0; z <= 7; ++z)
            tiles += m_view->getFloorCache(z).tiles.size();
        return tiles;
    }

private:
    void addTexts()
    {
        g_map.cleanTexts();
        for (int i = 0; i < Texts; ++i) {
            const Position at(Camera.x - 6 + i % 13, Camera.y - 4 + i / 13 % 9, 7);
            if (i % 2 == 0) {
                auto text = StaticText::create();
                text->addMessage("Creature " + std::to_string(i), Kvc::MessageMode::Say, "hello there " + std::to_string(i));
                g_map.addStaticText(text, at);
            } else {
                auto text = AnimatedText::create();
                text->setText(std::to_string(i * 17));
                g_map.addAnimatedText(text, at);
            }
        }
    }

    qentest::GameClock m_clock;
    std::shared_ptr<MapView> m_view;
    std::vector<CreaturePtr> m_creatures;
    int m_steps{ 0 };
};

double percentile(std::vector<double>& samples, double fraction)
{
    if (samples.empty())
        return 0;
    const size_t index = std::min(samples.size() - 1, static_cast<size_t>(fraction * static_cast<double>(samples.size())));
    std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(index), samples.end());
    return samples[index];
}

// range(0) x range(1) tiles; range(2) 1 replays the pools under a display.
void BM_MapViewFrame(benchmark::State& state)
{
    const bool replay = state.range(2) != 0;
    if (replay && !startGraphics()) {
        state.SkipWithError("no display");
        return;
    }
    gamebench::TypesFixture types;
    if (!types.loaded()) {
        state.SkipWithError("fixture types did not load");
        return;
    }
    Scene scene(Size(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
    if (replay) {
        g_mainDispatcher.poll();
        g_graphics.resize(Size(1280, 1024));
    }
    const auto replayFrame = [] {
        g_drawPool.draw();
        glFinish();
    };
    const int warmUp = state.range(0) > 100 ? LargeWarmUpFrames : WarmUpFrames;
    for (int i = 0; i < warmUp; ++i) {
        scene.step();
        scene.build();
        replay ? replayFrame() : Scene::dropFrames();
    }

    std::vector<double> buildSamples;
    std::vector<double> replaySamples;
    buildSamples.reserve(1 << 16);
    replaySamples.reserve(1 << 16);
    size_t buildAllocations = 0;
    size_t replayAllocations = 0;
    uint64_t drawCalls = 0;
    for (auto _ : state) {
        state.PauseTiming();
        scene.step();
        state.ResumeTiming();
        size_t before = allocations();
        double start = threadSeconds();
        scene.build();
        if (buildSamples.size() < buildSamples.capacity())
            buildSamples.push_back(threadSeconds() - start);
        buildAllocations += allocations() - before;
        if (!replay) {
            Scene::dropFrames();
            continue;
        }
        const uint64_t calls = GlCounters::get().drawCalls;
        before = allocations();
        start = threadSeconds();
        replayFrame();
        if (replaySamples.size() < replaySamples.capacity())
            replaySamples.push_back(threadSeconds() - start);
        replayAllocations += allocations() - before;
        drawCalls += GlCounters::get().drawCalls - calls;
    }
    const auto frames = static_cast<double>(state.iterations());
    state.counters["build p50 us"] = percentile(buildSamples, 0.5) * 1e6;
    state.counters["build p99 us"] = percentile(buildSamples, 0.99) * 1e6;
    state.counters["build allocs/frame"] = static_cast<double>(buildAllocations) / frames;
    reportMachineLoad(state);
    if (replay) {
        state.counters["replay p50 us"] = percentile(replaySamples, 0.5) * 1e6;
        state.counters["replay p99 us"] = percentile(replaySamples, 0.99) * 1e6;
        state.counters["replay allocs/frame"] = static_cast<double>(replayAllocations) / frames;
        state.counters["draw calls/frame"] = static_cast<double>(drawCalls) / frames;
    }
}
BENCHMARK(BM_MapViewFrame)
    ->ArgNames({ "w", "h", "replay" })
    ->Args({ 15, 11, 0 })
    ->Args({ 15, 11, 1 })
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(300);
BENCHMARK(BM_MapViewFrame)
    ->ArgNames({ "w", "h", "replay" })
    ->Args({ 121, 121, 0 })
    ->Args({ 121, 121, 1 })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

// One collection of the visible tiles of a 121 x 121 view on the calling
// thread alone beside the same on four workers; serial/parallel is the
// ratio of their times.
void BM_RefreshVisibleTiles(benchmark::State& state)
{
    gamebench::TypesFixture types;
    Scene scene(Size(121, 121));
    std::unique_ptr<ThreadPool> original = std::move(g_threadPool);
    auto workers = std::make_unique<ThreadPool>(4);
    double serialSeconds = 0;
    double parallelSeconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        scene.refresh();
        serialSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        g_threadPool = std::move(workers);
        start = std::chrono::steady_clock::now();
        scene.refresh();
        parallelSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        workers = std::move(g_threadPool);
    }
    g_threadPool = std::move(original);
    const auto rounds = static_cast<double>(state.iterations());
    state.counters["serial us"] = serialSeconds / rounds * 1e6;
    state.counters["parallel us"] = parallelSeconds / rounds * 1e6;
    state.counters["serial/parallel"] = serialSeconds / parallelSeconds;
    state.counters["tiles"] = static_cast<double>(scene.cachedTiles());
}
BENCHMARK(BM_RefreshVisibleTiles)->Unit(benchmark::kMillisecond);

} // namespace
