// Server messages through ProtocolGame::onRecv as a 772 session gets them:
// the first map description, and a burst of creature moves. CPU time and
// heap allocations per message. Until the map's handlers fill their rows,
// both opcodes take the unhandled path (its warning line included).
#include "../../allocations.h"

#include "app/core/logger.h"
#include "game/game.h"
#include "game/gameconfig.h"
#include "game/kit/capturingprotocolgame.h"
#include "game/kit/gamescript.h"
#include "game/kit/servermessagebuilder.h"
#include "net/gamefeature.h"
#include "net/inputmessage.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using qentest::ServerMessageBuilder;
using qentest::WireItem;
using qentest::WirePosition;
using qentest::WireThing;

constexpr uint16_t Grass = 102;
constexpr WirePosition Center{ 100, 100, 7 };

struct Session
{
    Session()
    {
        g_logger.setLevel(Fw::LogFatal);
        g_gameConfig.setLastSupportedVersion(1100);
        g_game.setClientVersion(772);
        g_game.setProtocolVersion(772);
        for (const int feature : { Kvc::GameClientPing, Kvc::GameMessageStatements, Kvc::GameLoginPacketEncryption,
                                   Kvc::GameLevelU16, Kvc::GameSoul })
            g_game.enableFeature(static_cast<uint8_t>(feature));
        protocol = std::make_shared<qentest::CapturingProtocolGame>();
    }

    // Runs the message once per call, read from its start each time.
    void receive(const InputMessagePtr& message)
    {
        message->setReadPos(message->getHeaderPos());
        protocol->receive(message);
    }

    qentest::GameScript script;
    std::shared_ptr<qentest::CapturingProtocolGame> protocol;
};

std::string mapDescription()
{
    ServerMessageBuilder message;
    message.fullMap(Center, {}, [](const WirePosition& pos, std::vector<WireThing>& things) {
        if (pos.z == 7)
            things.emplace_back(WireItem{ Grass });
    });
    return message.bytes();
}

std::string creatureMove(int step)
{
    const WirePosition from{ static_cast<uint16_t>(Center.x + (step & 1)), Center.y, Center.z };
    const WirePosition to{ static_cast<uint16_t>(Center.x + 1 - (step & 1)), Center.y, Center.z };
    return ServerMessageBuilder().moveCreature(from, 1, to).bytes();
}

void report(benchmark::State& state, size_t allocations, size_t messages)
{
    const double total = static_cast<double>(state.iterations()) * static_cast<double>(messages);
    state.counters["allocs/message"] = static_cast<double>(allocations) / total;
    state.SetItemsProcessed(static_cast<int64_t>(total));
}

void BM_ProtocolGameMapDescription(benchmark::State& state)
{
    Session session;
    const InputMessagePtr message = qentest::serverMessage(mapDescription());
    session.receive(message);
    size_t allocations = 0;
    for (auto _ : state) {
        const size_t before = benchheap::allocations.load();
        session.receive(message);
        allocations += benchheap::allocations.load() - before;
    }
    report(state, allocations, 1);
    state.counters["bytes"] = message->getMessageSize();
}
BENCHMARK(BM_ProtocolGameMapDescription)->Unit(benchmark::kMicrosecond);

void BM_ProtocolGameCreatureMoves(benchmark::State& state)
{
    constexpr int Burst = 100;
    Session session;
    std::vector<InputMessagePtr> moves;
    for (int i = 0; i < Burst; ++i)
        moves.push_back(qentest::serverMessage(creatureMove(i)));
    for (const InputMessagePtr& move : moves)
        session.receive(move);
    size_t allocations = 0;
    for (auto _ : state) {
        const size_t before = benchheap::allocations.load();
        for (const InputMessagePtr& move : moves)
            session.receive(move);
        allocations += benchheap::allocations.load() - before;
    }
    report(state, allocations, Burst);
}
BENCHMARK(BM_ProtocolGameCreatureMoves)->Unit(benchmark::kMicrosecond);

}
