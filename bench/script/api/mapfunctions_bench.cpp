#include "../../scriptcompare.h"

#include "game/creatures/localplayer.h"
#include "game/map/core/map.h"
#include "script/api/framework/applicationapi.h"
#include "script/api/game/gameapi.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

// The map and player queries scripts call every step, from Lua: time and
// heap allocations per call.

namespace {

struct GameState : scriptcompare::ScriptState
{
    std::shared_ptr<LocalPlayer> player = std::make_shared<LocalPlayer>();

    GameState()
    {
        script::registerFrameworkApi();
        script::registerGameApi();
        g_map.init();
        g_map.createTile(Position(100, 100, 7));
        player->setHealthPercent(100);
        player->setPosition(Position(100, 100, 7));
        scriptcompare::setObject("player", player);
    }
    ~GameState() { g_map.shutdown(); }
};

const char* const Locals = "local g_map, player = g_map, player local pos = { x = 101, y = 100, z = 7 }";

void timeLoop(benchmark::State& state, const std::string& body, int callsPerLoop = scriptcompare::Calls)
{
    GameState lua;
    const int loop = scriptcompare::loadLoop(Locals, body, callsPerLoop);
    scriptcompare::timedRun(loop);
    const auto [ns, allocations] = scriptcompare::timedRuns(state, loop);
    const double calls = static_cast<double>(state.iterations()) * callsPerLoop;
    state.counters["ns/call"] = ns / calls;
    state.counters["allocs/call"] = static_cast<double>(allocations) / calls;
}

}

static void BM_MapGetTileFromLua(benchmark::State& state) { timeLoop(state, "g_map.getTile(pos)"); }
BENCHMARK(BM_MapGetTileFromLua)->Unit(benchmark::kMillisecond);

static void BM_PlayerCanWalkFromLua(benchmark::State& state) { timeLoop(state, "player:canWalk(false)"); }
BENCHMARK(BM_PlayerCanWalkFromLua)->Unit(benchmark::kMillisecond);

static void BM_PlayerHasSightFromLua(benchmark::State& state) { timeLoop(state, "player:hasSight(pos)"); }
BENCHMARK(BM_PlayerHasSightFromLua)->Unit(benchmark::kMillisecond);

// A thousand seeded geometry cases per call, a hundred calls per loop: the
// generator lives on the call's stack.
static void BM_ImageryGeometryCheckFromLua(benchmark::State& state) { timeLoop(state, "g_mapImagery.geometryCheck(1000)", 100); }
BENCHMARK(BM_ImageryGeometryCheckFromLua)->Unit(benchmark::kMillisecond);
