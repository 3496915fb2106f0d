// The full map view frame as the loops ask g_client for it: the preparation,
// the map, light and foreground-map pools built from the "gameMapPanel"
// widget and the widget's part of the interface pool (its hole), CPU per
// frame to build and, with a display, to replay with the GL draw calls, and
// heap allocations per steady frame once warm.
#include "../benchtypes.h"
#include "../../graphics/glstartup.h"
#include "../../threadseconds.h"

#include "app/core/eventdispatcher.h"
#include "game/session/game.h"
#include "game/objects/item.h"
#include "game/kit/capturinggameprotocol.h"
#include "game/kit/gameclock.h"
#include "game/map/widgets/client.h"
#include "game/map/core/map.h"
#include "graphics/painter/glcounters.h"
#include "ui/manager/uimanager.h"

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

const Position Camera(1000, 1000, 7);
constexpr int Creatures = 30;
constexpr int Walkers = 10;
constexpr int WarmUpFrames = 600;

size_t allocations()
{
    return benchheap::allocations.load(std::memory_order_relaxed);
}

// A 15 × 11 view over grounds on floor 7, creatures with names and bars,
// a third of them walking, at night, shown in a 482 × 354 map panel.
class ClientScene
{
public:
    ClientScene()
    {
        g_drawPool.init(32);
        g_ui.init();
        g_map.init();
        g_map.setCentralPosition(Camera);
        g_game.setProtocolGame(std::make_shared<qentest::CapturingGameProtocol>());
        g_game.setOnline(true);
        g_map.setWorldLight({ 40, 215 });

        m_widget = std::make_shared<UIMap>();
        MapViewPlatform platform;
        platform.hudScale = [] { return 1.0f; };
        platform.mousePosition = [] { return Point(); };
        platform.displayDensity = [] { return 1.0f; };
        m_widget->getMapView()->setPlatform(std::move(platform));
        m_widget->setLimitVisibleDimension(false);
        m_widget->setVisibleDimension({ 15, 11 });
        m_widget->getMapView()->setCameraPosition(Camera);
        m_widget->setId("gameMapPanel");
        m_widget->setRect(Rect(0, 0, 482, 354));
        g_ui.getRootWidget()->addChild(m_widget);

        for (int y = -8; y <= 8; ++y)
            for (int x = -10; x <= 10; ++x)
                g_map.addThing(Item::create(100), Position(Camera.x + x, Camera.y + y, 7), -1);
        for (int i = 0; i < Creatures; ++i) {
            const CreaturePtr creature = gamebench::namedCreature(i, static_cast<uint8_t>(40 + i));
            g_map.addThing(creature, Position(Camera.x - 6 + i % 12, Camera.y - 4 + i / 12 * 3, 7), -1);
            m_creatures.push_back(creature);
        }
        m_clock.poll();
    }
    ~ClientScene()
    {
        g_client = Client();
        m_widget->destroy();
        m_widget.reset();
        for (const auto& creature : m_creatures)
            g_map.removeCreatureById(creature->getId());
        m_creatures.clear();
        g_game.setOnline(false);
        g_game.setProtocolGame(nullptr);
        g_map.init();
        g_map.shutdown();
        g_ui.terminate();
        m_clock.poll();
        g_drawPool.terminate();
        g_mainDispatcher.poll();
    }
    ClientScene(const ClientScene&) = delete;
    ClientScene& operator=(const ClientScene&) = delete;

    void step()
    {
        for (int i = 0; i < Walkers; ++i)
            gamebench::stepAside(*m_creatures[i]);
        m_clock.advance(16);
    }

    // One iteration of the processing loop, its tasks run in turn.
    void build()
    {
        g_client.preDraw();
        g_drawPool.preDraw(DrawPoolForeground, [this] { m_widget->drawSelf(DrawPoolForeground); });
        for (const DrawPoolType type : { DrawPoolLight, DrawPoolForegroundMap, DrawPoolMap })
            if (g_client.canDraw(type))
                g_client.draw(type);
    }

    static void dropFrames()
    {
        for (uint8_t type = 0; type < DrawPoolCount; ++type)
            g_drawPool.get(static_cast<DrawPoolType>(type))->takeFrame();
    }

private:
    qentest::GameClock m_clock;
    std::shared_ptr<UIMap> m_widget;
    std::vector<CreaturePtr> m_creatures;
};

// range(0) 1 replays the pools under a display.
void BM_ClientMapFrame(benchmark::State& state)
{
    const bool replay = state.range(0) != 0;
    if (replay && !startGraphics()) {
        state.SkipWithError("no display");
        return;
    }
    gamebench::TypesFixture types;
    if (!types.loaded()) {
        state.SkipWithError("fixture types did not load");
        return;
    }
    ClientScene scene;
    if (replay) {
        g_mainDispatcher.poll();
        g_graphics.resize(Size(1280, 1024));
        g_drawPool.get(DrawPoolForeground)->resizeFrameBuffer(Size(1280, 1024));
    }
    const auto replayFrame = [] {
        g_drawPool.draw();
        glFinish();
    };
    for (int i = 0; i < WarmUpFrames; ++i) {
        scene.step();
        scene.build();
        replay ? replayFrame() : ClientScene::dropFrames();
    }

    double buildSeconds = 0;
    double replaySeconds = 0;
    size_t buildAllocations = 0;
    uint64_t drawCalls = 0;
    for (auto _ : state) {
        state.PauseTiming();
        scene.step();
        state.ResumeTiming();
        const size_t before = allocations();
        double start = threadSeconds();
        scene.build();
        buildSeconds += threadSeconds() - start;
        buildAllocations += allocations() - before;
        if (!replay) {
            ClientScene::dropFrames();
            continue;
        }
        const uint64_t calls = GlCounters::get().drawCalls;
        start = threadSeconds();
        replayFrame();
        replaySeconds += threadSeconds() - start;
        drawCalls += GlCounters::get().drawCalls - calls;
    }
    const auto frames = static_cast<double>(state.iterations());
    state.counters["build us/frame"] = buildSeconds / frames * 1e6;
    state.counters["build allocs/frame"] = static_cast<double>(buildAllocations) / frames;
    if (replay) {
        state.counters["replay us/frame"] = replaySeconds / frames * 1e6;
        state.counters["draw calls/frame"] = static_cast<double>(drawCalls) / frames;
    }
}
BENCHMARK(BM_ClientMapFrame)->ArgNames({ "replay" })->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(300);

} // namespace
