// The receive path of a busy server: the client's own connection and
// ProtocolGame logged in to the loopback server's island, where 20 creatures
// step every 20 ms (1,000 creature moves a second). Each iteration polls
// the network and the dispatcher for 200 ms of wall time, as the processing
// loop does; CPU time of the polling thread and heap allocations per
// received message on the client's thread (the server's own are not counted).
#include "../../allocations.h"
#include "../../benchfiles.h"
#include "../../threadseconds.h"

#include "app/core/crypt.h"
#include "app/core/eventdispatcher.h"
#include "app/core/logger.h"
#include "game/session/game.h"
#include "game/base/gameconfig.h"
#include "game/kit/capturingprotocolgame.h"
#include "game/kit/gamescript.h"
#include "game/map/core/map.h"
#include "game/server/peer/loopbackserver.h"
#include "game/server/peer/sampleworld.h"
#include "game/things/types/thingtypemanager.h"
#include "net/connection.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace {

namespace sample = loopback::sampleworld;

constexpr int Wanderers = 20;
constexpr auto Tick = std::chrono::milliseconds(20);
constexpr auto Slice = std::chrono::milliseconds(200);

loopback::GameWorld busyWorld()
{
    loopback::GameWorld world = loopback::GameWorld::makeSample();
    world.wanderInterval = Tick;
    // Rabbits on the grass south of the house, each with a pen of its own,
    // all in the player's view: a step out of sight sends nothing.
    for (int i = 0; i < Wanderers - 1; ++i) {
        const qentest::WirePosition home{ static_cast<uint16_t>(98 + (i % 7) * 2), static_cast<uint16_t>(100 + (i / 7) * 2), 7 };
        world.creatures.push_back({ 0x80001000 + static_cast<uint32_t>(i), "Rabbit", home, qentest::WireDirection::South,
                                    world.creatures.back().outfit, 180, true, {} });
    }
    world.wanderRange = 1;
    return world;
}

struct BusySession
{
    BusySession()
    {
        g_logger.setLevel(Fw::LogFatal);
        files.write("data/setup.kvml", "game\n  map\n    underground-floor: 8\n");
        g_gameConfig.init();
        g_gameConfig.setLastSupportedVersion(1100);
        g_crypt.rsaClear();
        g_crypt.rsaSetPublicKey(server.key().modulusDecimal(), server.key().exponentDecimal());
        qentest::CapturingProtocolGame::registerScriptClass();
        qentest::CapturingProtocolGame::installFactory(&protocol, true);
        g_game.setClientVersion(772);
        g_game.setProtocolVersion(772);
        for (const int feature : { Kvc::GameClientPing, Kvc::GameMessageStatements, Kvc::GameLoginPacketEncryption,
                                   Kvc::GameLevelU16, Kvc::GameSoul })
            g_game.enableFeature(static_cast<uint8_t>(feature));
        g_things.init();
        g_resources.addSearchPath(QEN_SAMPLE_ASSETS_DIR, true);
        loaded = g_things.loadDat("/things/772/sample.dat");
        g_map.init();
        g_game.loginWorld(std::to_string(sample::AccountNumber), sample::Password, "Sample", "127.0.0.1", server.port(),
                          sample::CharacterName, "", "");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!(protocol && protocol->isMapKnown()) && std::chrono::steady_clock::now() < deadline)
            poll();
        loaded = loaded && protocol && protocol->isMapKnown();
    }
    ~BusySession()
    {
        g_game.cancelLogin();
        server.stop();
        Connection::poll();
        g_dispatcher.poll();
        g_map.shutdown();
        g_things.clear();
    }

    static void poll()
    {
        Connection::poll();
        g_dispatcher.poll();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }

    BenchFiles files{ "busyserver" };
    qentest::GameScript script;
    loopback::LoopbackServer server{ busyWorld() };
    std::shared_ptr<qentest::CapturingProtocolGame> protocol;
    bool loaded{ false };
};

void BM_BusyServerCreatureMoves(benchmark::State& state)
{
    BusySession session;
    if (!session.loaded) {
        state.SkipWithError("no game on the loopback server");
        return;
    }
    // A first slice lets the walks of the creatures settle into their pace.
    for (auto end = std::chrono::steady_clock::now() + Slice; std::chrono::steady_clock::now() < end;)
        BusySession::poll();

    double cpu = 0;
    size_t allocations = 0;
    uint64_t messages = 0;
    for (auto _ : state) {
        const uint32_t before = session.protocol->getReceivedPacketsCount();
        const size_t heapBefore = benchheap::threadAllocations();
        const double cpuBefore = threadSeconds();
        for (auto end = std::chrono::steady_clock::now() + Slice; std::chrono::steady_clock::now() < end;)
            BusySession::poll();
        cpu += threadSeconds() - cpuBefore;
        allocations += benchheap::threadAllocations() - heapBefore;
        messages += session.protocol->getReceivedPacketsCount() - before;
    }
    const double total = static_cast<double>(messages);
    state.counters["messages/s"] = total / (static_cast<double>(state.iterations()) * std::chrono::duration<double>(Slice).count());
    state.counters["cpu us/message"] = total > 0 ? cpu * 1e6 / total : 0;
    state.counters["allocs/message"] = total > 0 ? static_cast<double>(allocations) / total : 0;
}
BENCHMARK(BM_BusyServerCreatureMoves)->Unit(benchmark::kMillisecond)->Iterations(10);

}
