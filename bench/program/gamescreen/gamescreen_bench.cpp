// Frame cost of the sample's game screen, its own scripts logged in to the
// loopback server's island in this process: the map with every floor over
// the player drawn, 20 creatures walking, texts and effects, the minimap,
// the bars and the console. Frames run at 60 a second on this one thread
// in the order the two loops take them: the processing side polls, builds
// the map, light and foreground-map pools and, when the pool lets it, the
// interface; the main side replays the pools. CPU time per frame of the
// build and the replay, GL draw calls per frame and heap allocations per
// steady frame of each. Needs a display.
#include "../samplesession.h"

#include "../../allocations.h"
#include "../../threadseconds.h"

#include "game/objects/animatedtext.h"
#include "game/objects/effect.h"
#include "game/session/game.h"
#include "game/creatures/localplayer.h"
#include "game/map/core/map.h"
#include "game/server/peer/loopbackserver.h"
#include "game/server/peer/sampleworld.h"
#include "game/objects/statictext.h"
#include "graphics/drawpool/drawpool.h"
#include "graphics/painter/glcounters.h"

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace {

namespace sample = loopback::sampleworld;
using samplebench::Session;

constexpr int64_t FrameMicros = 16'667;
constexpr int Walkers = 20;
// About one step per walk of a rabbit.
constexpr auto WanderInterval = std::chrono::milliseconds(400);
// Ten seconds: the pools' recycled buffers reach the sizes the walkers,
// texts and effects need.
constexpr int WarmUpFrames = 600;
// Texts and effects come anew every second.
constexpr int SceneFrames = 60;
constexpr int Texts = 12;
constexpr int Effects = 8;

size_t allocations()
{
    return benchheap::threadAllocations();
}

// The island with 19 more rabbits grazing south of the house, each in a
// pen of its own, all in the player's view.
loopback::GameWorld busyIsland()
{
    loopback::GameWorld world = loopback::GameWorld::makeSample();
    world.wanderInterval = WanderInterval;
    world.wanderRange = 1;
    const loopback::GameWorld::Creature rabbit = world.creatures.back();
    for (int i = 0; i < Walkers - 1; ++i) {
        const qentest::WirePosition home{ static_cast<uint16_t>(99 + (i % 5) * 3), static_cast<uint16_t>(100 + (i / 5)), 7 };
        world.creatures.push_back({ 0x80001000 + static_cast<uint32_t>(i), "Rabbit", home, qentest::WireDirection::South, rabbit.outfit,
                                    rabbit.speed, true, {} });
    }
    return world;
}

struct FrameTotals
{
    uint64_t frames{ 0 };
    uint64_t uiBuilds{ 0 };
    double buildSeconds{ 0 };
    double replaySeconds{ 0 };
    uint64_t drawCalls{ 0 };
    uint64_t buildAllocations{ 0 };
    uint64_t replayAllocations{ 0 };
    uint64_t pollAllocations{ 0 };
};

// One key for the process: the sample takes it at start-up.
const std::shared_ptr<const loopback::RsaKeyPair>& serverKey()
{
    static const std::shared_ptr<const loopback::RsaKeyPair> key = loopback::RsaKeyPair::generate();
    return key;
}

class GameScreen
{
public:
    explicit GameScreen(Session& session) : m_session(session) {}

    // Logs the sample's game in and waits for its screen with the island.
    bool enter()
    {
        g_game.loginWorld(std::to_string(sample::AccountNumber), sample::Password, "Sample", "127.0.0.1", m_server.port(),
                          sample::CharacterName, "", "");
        for (int i = 0; i < 600 && !ready(); ++i) {
            FrameTotals ignored;
            frame(ignored);
        }
        return ready();
    }

    void leave()
    {
        g_game.forceLogout();
        for (int i = 0; i < 30; ++i) {
            FrameTotals ignored;
            frame(ignored);
        }
        m_server.stop();
    }

    void frame(FrameTotals& totals)
    {
        std::this_thread::sleep_until(m_next);
        m_next += std::chrono::microseconds(FrameMicros);
        m_session.advance(FrameMicros);

        size_t before = allocations();
        g_app.poll();
        totals.pollAllocations += allocations() - before;
        if (ready() && m_frames++ % SceneFrames == 0)
            addTextsAndEffects();
        // Texts come and go in text tasks: the model's work, as in the
        // frame's draw step.
        g_textDispatcher.poll();

        before = allocations();
        double start = threadSeconds();
        totals.uiBuilds += build() ? 1 : 0;
        totals.buildSeconds += threadSeconds() - start;
        totals.buildAllocations += allocations() - before;

        const uint64_t calls = GlCounters::get().drawCalls;
        before = allocations();
        start = threadSeconds();
        g_drawPool.draw();
        totals.replaySeconds += threadSeconds() - start;
        totals.replayAllocations += allocations() - before;
        totals.drawCalls += GlCounters::get().drawCalls - calls;
        ++totals.frames;

        g_window.swapBuffers();
        glFinish();
        g_app.mainPoll();
    }

private:
    static bool ready()
    {
        const LocalPlayerPtr& player = g_game.getLocalPlayer();
        const UIWidgetPtr map = g_ui.getRootWidget()->recursiveGetChildById("gameMapPanel");
        return g_game.isOnline() && player && player->getPosition().isValid() && map && map->isVisible();
    }

    // The processing loop's part, its parallel tasks run in turn; true when
    // the interface was built too.
    static bool build()
    {
        const bool online = g_game.isOnline();
        if (online)
            g_client.preDraw();
        DrawPool& ui = *g_drawPool.get(DrawPoolForeground);
        const bool uiBuilt = !ui.isFrameReady() && ui.canRepaint();
        if (uiBuilt)
            g_ui.render(DrawPoolForeground);
        if (online && g_client.canDraw(DrawPoolMap)) {
            for (const DrawPoolType type : { DrawPoolLight, DrawPoolForegroundMap, DrawPoolMap })
                if (g_client.canDraw(type))
                    g_client.draw(type);
        }
        return uiBuilt;
    }

    // What a fight near the player shows: creatures saying things, damage
    // numbers and sparkles.
    void addTextsAndEffects()
    {
        const Position center = g_game.getLocalPlayer()->getPosition();
        for (int i = 0; i < Texts; ++i) {
            const Position at(center.x - 6 + i, center.y - 3 + i % 7, center.z);
            if (i % 2 == 0) {
                auto text = StaticText::create();
                text->addMessage("Rabbit", Kvc::MessageMode::Say, "a rabbit's remark");
                g_map.addStaticText(text, at);
            } else {
                auto text = AnimatedText::create();
                text->setText(std::to_string(10 + i));
                g_map.addAnimatedText(text, at);
            }
        }
        for (int i = 0; i < Effects; ++i) {
            const EffectPtr effect = Effect::create();
            effect->setId(1);
            g_map.addThing(effect, Position(center.x - 4 + i, center.y + 1 + i % 3, center.z), -1);
        }
    }

    Session& m_session;
    loopback::LoopbackServer m_server{ busyIsland(), serverKey() };
    std::chrono::steady_clock::time_point m_next{ std::chrono::steady_clock::now() };
    uint64_t m_frames{ 0 };
};

std::vector<std::string> options()
{
    const auto& key = serverKey();
    return { std::string("--sample-assets=") + QEN_SAMPLE_ASSETS_DIR,
             "--sample-server-rsa=" + key->modulusDecimal() + ":" + key->exponentDecimal() };
}

double per(double value, uint64_t count)
{
    return count ? value / static_cast<double>(count) : 0.0;
}

void BM_SampleGameScreenFrame(benchmark::State& state)
{
    Session* session = Session::get(options());
    if (!session) {
        state.SkipWithError("no display, or the sample did not start");
        return;
    }
    GameScreen screen(*session);
    if (!screen.enter()) {
        state.SkipWithError("the game screen did not show the island");
        screen.leave();
        return;
    }
    FrameTotals warmUp;
    for (int i = 0; i < WarmUpFrames; ++i)
        screen.frame(warmUp);

    FrameTotals t;
    for (auto _ : state) {
        const double before = t.buildSeconds + t.replaySeconds;
        screen.frame(t);
        state.SetIterationTime(t.buildSeconds + t.replaySeconds - before);
    }
    state.counters["creatures in view"] = static_cast<double>(g_map.getSpectators(g_game.getLocalPlayer()->getPosition(), true).size());
    state.counters["build us/frame"] = per(t.buildSeconds * 1e6, t.frames);
    state.counters["replay us/frame"] = per(t.replaySeconds * 1e6, t.frames);
    state.counters["ui builds/frame"] = per(static_cast<double>(t.uiBuilds), t.frames);
    state.counters["draw calls/frame"] = per(static_cast<double>(t.drawCalls), t.frames);
    state.counters["build allocs/frame"] = per(static_cast<double>(t.buildAllocations), t.frames);
    state.counters["replay allocs/frame"] = per(static_cast<double>(t.replayAllocations), t.frames);
    state.counters["poll allocs/frame"] = per(static_cast<double>(t.pollAllocations), t.frames);
    screen.leave();
}
BENCHMARK(BM_SampleGameScreenFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(600);

}
