// The bounty board as a 1412 session gets it: nine tasks, the four
// talismans and three race slots over 2,000 races in the table, every
// twentieth a boss. Once with no script listening (reading the message and
// building the race list) and once with scripts that take both hooks (the
// conversion to tables included). CPU time and heap allocations per message.
#include "messageloop.h"

#include "racetablesession.h"

#include "game/kit/servermessagebuilder.h"
#include "net/inputmessage.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr uint32_t Races = 2000;

std::string bountyMessage()
{
    qentest::ServerMessageBuilder message;
    message.u8(0x5B).u8(0).u8(9);
    for (uint8_t task = 0; task < 9; ++task)
        message.u8(task).u16(task + 1u).u16(100).u32(5000).u8(2).u16(40).u8(task % 4).u8(task % 3);
    message.u8(3).u8(0).u8(1);
    for (uint8_t upgrade = 0; upgrade < 4; ++upgrade)
        message.u8(static_cast<uint8_t>(upgrade * 50)).u8(0).u8(1).u16(100);
    message.u8(3);
    for (uint8_t slot = 0; slot < 3; ++slot)
        message.u8(1).u16(slot + 1u).u16(slot + 10u);
    return message.bytes();
}

void runBounty(benchmark::State& state, bool listening)
{
    RaceTableSession session(Races, 1412, "bounty");
    session.script.run(listening ? "function g_game.onBountyTaskData(summary, tasks, talismans) tasks = #tasks end "
                                   "function g_game.onBountyPreferredData(slots, zero, races) count = #races end"
                                 : "count = 0");
    const InputMessagePtr message = qentest::serverMessage(bountyMessage());
    const auto receive = [&] {
        message->setReadPos(message->getHeaderPos());
        session.protocol->receive(message);
    };
    // The first message of a connection is read apart.
    session.protocol->receive("");
    receive();
    if (listening && session.script.eval("count") != std::to_string(Races - Races / 20)) {
        state.SkipWithError("the race list does not hold every monster");
        return;
    }
    protocolbench::timeMessages(state, receive);
}

void BM_ProtocolGameBounty(benchmark::State& state) { runBounty(state, false); }
BENCHMARK(BM_ProtocolGameBounty)->Unit(benchmark::kMicrosecond);

void BM_ProtocolGameBountyToScript(benchmark::State& state) { runBounty(state, true); }
BENCHMARK(BM_ProtocolGameBountyToScript)->Unit(benchmark::kMicrosecond);

}
