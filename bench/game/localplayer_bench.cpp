// The character sheet's setters as the protocol calls them, every call a
// change: arg 0 without a script handler, arg 1 with one.
#include "benchtypes.h"

#include "game/kit/gamescript.h"
#include "game/creatures/localplayer.h"
#include "script/luainterface.h"
#include "script/luavaluecasts.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace gamebench;

constexpr int Calls = 1000;

struct ScriptedPlayer
{
    explicit ScriptedPlayer(bool handled)
    {
        g_logger.setLevel(Fw::LogError);
        push_luavalue(player);
        g_lua.setGlobal("player");
        if (handled)
            script.run("calls = 0\n"
                       "player.onHealthChange = function(p, health) calls = calls + 1 end\n"
                       "player.onSkillChange = function(p, skill, level) calls = calls + 1 end\n"
                       "player.onCombatAbsorbValuesChange = function(p, values) calls = calls + 1 end");
    }
    ~ScriptedPlayer()
    {
        player.reset();
        g_lua.collectGarbage();
    }

    qentest::GameScript script;
    std::shared_ptr<LocalPlayer> player = std::make_shared<LocalPlayer>();
};

template<typename Set>
void runSetter(benchmark::State& state, Set set)
{
    ScriptedPlayer scripted(state.range(0) == 1);
    LocalPlayer& player = *scripted.player;
    set(player, 0); // the first call looks a missing handler up once
    size_t allocations = 0;
    for (auto _ : state) {
        const size_t before = benchheap::allocations.load();
        for (int i = 0; i < Calls; ++i)
            set(player, i);
        allocations += benchheap::allocations.load() - before;
    }
    reportPerCall(state, allocations, Calls);
}

void BM_LocalPlayerSetHealth(benchmark::State& state)
{
    runSetter(state, [](LocalPlayer& player, int i) { player.setHealth(static_cast<uint32_t>(100 + (i & 1)), 200); });
}
BENCHMARK(BM_LocalPlayerSetHealth)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_LocalPlayerSetSkill(benchmark::State& state)
{
    runSetter(state, [](LocalPlayer& player, int i) { player.setSkill(Kvc::Skill::Sword, static_cast<uint16_t>(10 + (i & 1)), 40); });
}
BENCHMARK(BM_LocalPlayerSetSkill)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The whole map is replaced; an equal-sized copy reuses the stored nodes.
void BM_LocalPlayerSetCombatAbsorbValues(benchmark::State& state)
{
    const LocalPlayer::CombatAbsorbValues values[] = { { { 1, 0.5 }, { 2, 0.25 } }, { { 1, 0.5 }, { 2, 0.125 } } };
    runSetter(state, [&](LocalPlayer& player, int i) { player.setCombatAbsorbValues(values[i & 1]); });
}
BENCHMARK(BM_LocalPlayerSetCombatAbsorbValues)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
