// The soulseal list as a 1320 session with the task board gets it: 2,000
// races in the table, a quarter of them completed. Once with no script
// listening (reading the message and building the list) and once with a
// script that takes the list (its conversion to tables included). CPU time,
// the median and 99th percentile of a message's wall time, and heap
// allocations per message.
#include "messageloop.h"

#include "racetablesession.h"

#include "game/kit/servermessagebuilder.h"
#include "net/gamefeature.h"
#include "net/inputmessage.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

constexpr uint32_t Races = 2000;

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
    RaceTableSession session(Races, 1320, "soulseals");
    g_game.enableFeature(static_cast<uint8_t>(Kvc::GameTaskboard));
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
    // Each message's own time: the collector's steps fall on some messages
    // and not on others.
    std::vector<double> micros;
    micros.reserve(1u << 16);
    protocolbench::timeMessages(state, [&] {
        const auto start = std::chrono::steady_clock::now();
        receive();
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    });
    std::sort(micros.begin(), micros.end());
    const auto at = [&](double q) { return micros[static_cast<size_t>(q * static_cast<double>(micros.size() - 1))]; };
    state.counters["p50_us"] = at(0.5);
    state.counters["p99_us"] = at(0.99);
}

void BM_ProtocolGameSoulseals(benchmark::State& state) { runSoulseals(state, false); }
BENCHMARK(BM_ProtocolGameSoulseals)->Unit(benchmark::kMicrosecond);

void BM_ProtocolGameSoulsealsToScript(benchmark::State& state) { runSoulseals(state, true); }
BENCHMARK(BM_ProtocolGameSoulsealsToScript)->Unit(benchmark::kMicrosecond);

}
