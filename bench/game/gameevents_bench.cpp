// A talk message as the protocol hands it to the game: arg 0 without a
// script handler, arg 1 with one.
#include "benchtypes.h"

#include "game/session/game.h"
#include "game/kit/gamescript.h"
#include "script/luainterface.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace gamebench;

constexpr int Calls = 1000;

void BM_GameProcessTalk(benchmark::State& state)
{
    g_logger.setLevel(Fw::LogError);
    qentest::GameScript script;
    if (state.range(0) == 1)
        script.run("calls = 0\n"
                   "function g_game.onTalk(name, level, mode, text, channel, position) calls = calls + 1 end");
    const std::string name = "Old Red Dragon";
    const std::string text = "hello there, adventurer of the lands";
    const Position position(1000, 1000, 7);
    size_t allocations = 0;
    for (auto _ : state) {
        const size_t before = benchheap::allocations.load();
        for (int i = 0; i < Calls; ++i)
            g_game.processTalk(name, 20, Kvc::MessageMode::Say, text, static_cast<uint16_t>(i & 7), position);
        allocations += benchheap::allocations.load() - before;
    }
    reportPerCall(state, allocations, Calls);
    state.counters["allocs/call"] = static_cast<double>(allocations) / (static_cast<double>(state.iterations()) * Calls);
}
BENCHMARK(BM_GameProcessTalk)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
