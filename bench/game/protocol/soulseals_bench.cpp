// The soulseal list as a 1320 session with the task board gets it: 2,000
// races in the table, a quarter of them completed. Once with no script
// listening (reading the message and building the list) and once with a
// script that takes the list (its conversion to tables included). CPU time
// and heap allocations per message.
#include "../../allocations.h"

#include "app/core/logger.h"
#include "game/game.h"
#include "game/gameconfig.h"
#include "game/kit/capturingprotocolgame.h"
#include "game/kit/fixturetypes.h"
#include "game/kit/gamescript.h"
#include "game/kit/servermessagebuilder.h"
#include "game/things/thingtypemanager.h"
#include "net/gamefeature.h"
#include "net/inputmessage.h"
#include "resources/resourcemanager.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

constexpr uint32_t Races = 2000;

// Monsters 1 to 2,000 with categories 0 to 4, every twentieth a boss.
qentest::FixtureTypes raceTable()
{
    qentest::FixtureTypes types;
    for (uint32_t id = 1; id <= Races; ++id) {
        RaceType& race = types.races.emplace_back();
        race.raceId = id;
        race.name = "Race " + std::to_string(id);
        race.hasCategory = true;
        race.category = id % 5;
        race.boss = id % 20 == 0;
        race.outfit.type = static_cast<uint16_t>(id % 500 + 1);
    }
    return types;
}

struct SoulsealSession
{
    SoulsealSession()
    {
        g_logger.setLevel(Fw::LogFatal);
        g_gameConfig.setLastSupportedVersion(1600);
        g_game.setClientVersion(1320);
        g_game.setProtocolVersion(1320);
        g_game.enableFeature(static_cast<uint8_t>(Kvc::GameTaskboard));
        folder = std::filesystem::temp_directory_path() / ("qen-bench-soulseals-" + std::to_string(::getpid()));
        raceTable().writeRaceTable(folder);
        g_resources.init(nullptr);
        g_resources.addSearchPath(folder.string(), true);
        g_things.init();
        g_things.loadStaticData("/");
        protocol = std::make_shared<qentest::CapturingProtocolGame>();
    }
    ~SoulsealSession()
    {
        g_things.clear();
        g_resources.terminate();
        std::filesystem::remove_all(folder);
    }

    std::filesystem::path folder;
    qentest::GameScript script;
    std::shared_ptr<qentest::CapturingProtocolGame> protocol;
};

std::string soulsealMessage()
{
    qentest::ServerMessageBuilder message;
    message.u8(0xBA).u16(static_cast<uint16_t>(Races / 4));
    for (uint32_t id = 1; id <= Races; id += 4)
        message.u16(static_cast<uint16_t>(id));
    return message.bytes();
}

void runSoulseals(benchmark::State& state, bool listening)
{
    SoulsealSession session;
    session.script.run(listening ? "function g_game.onSoulsealsData(list) count = #list end" : "count = 0");
    const InputMessagePtr message = qentest::serverMessage(soulsealMessage());
    const auto receive = [&] {
        message->setReadPos(message->getHeaderPos());
        session.protocol->receive(message);
    };
    receive();
    if (listening && session.script.eval("count") != std::to_string(Races - Races / 20)) {
        state.SkipWithError("the list does not hold every race");
        return;
    }
    size_t allocations = 0;
    for (auto _ : state) {
        const size_t before = benchheap::allocations.load();
        receive();
        allocations += benchheap::allocations.load() - before;
    }
    state.counters["allocs/message"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void BM_ProtocolGameSoulseals(benchmark::State& state) { runSoulseals(state, false); }
BENCHMARK(BM_ProtocolGameSoulseals)->Unit(benchmark::kMicrosecond);

void BM_ProtocolGameSoulsealsToScript(benchmark::State& state) { runSoulseals(state, true); }
BENCHMARK(BM_ProtocolGameSoulsealsToScript)->Unit(benchmark::kMicrosecond);

}
