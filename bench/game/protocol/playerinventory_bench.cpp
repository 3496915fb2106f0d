// A player-inventory message of 10000 entries through ProtocolGame::onRecv
// into the local player's counts, beside the same bytes folded into a
// std::map node by node. Thread CPU time per message, heap allocations per
// message and the ratio of the two times.
#include "../../allocations.h"
#include "../../threadseconds.h"

#include "app/core/logger.h"
#include "game/session/game.h"
#include "game/base/gameconfig.h"
#include "game/kit/capturingprotocolgame.h"
#include "game/kit/gamescript.h"
#include "game/kit/servermessagebuilder.h"
#include "game/creatures/localplayer.h"
#include "game/protocol/world/inventorycountfold.h"
#include "net/inputmessage.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace {

constexpr int Entries = 10000;
constexpr uint16_t ProtocolVersion = 1500;

struct Session
{
    Session()
    {
        g_logger.setLevel(Fw::LogFatal);
        g_gameConfig.setLastSupportedVersion(1600);
        g_game.setClientVersion(772);
        g_game.setProtocolVersion(ProtocolVersion);
        g_game.setLocalPlayer(std::make_shared<LocalPlayer>());
        protocol = std::make_shared<qentest::CapturingProtocolGame>();
    }
    ~Session() { g_game.setLocalPlayer(nullptr); }

    void receive(const InputMessagePtr& message)
    {
        message->setReadPos(message->getHeaderPos());
        protocol->receive(message);
    }

    qentest::GameScript script;
    std::shared_ptr<qentest::CapturingProtocolGame> protocol;
};

// Ids in a scattered order with some repeats, two tiers, counts of every
// width; about 53 KiB, inside one message.
std::string inventoryMessage()
{
    qentest::ServerMessageBuilder message;
    message.u8(0xF5).u16(Entries);
    for (int i = 0; i < Entries; ++i) {
        message.u16(static_cast<uint16_t>(100 + (i * 7919) % 6000)).u8(static_cast<uint8_t>(i & 1));
        const uint32_t count = static_cast<uint32_t>(i * 37 % 20000);
        if (count < 64)
            message.u8(static_cast<uint8_t>(count));
        else if (count < 16384)
            message.u8(static_cast<uint8_t>(64 + (count >> 8))).u8(static_cast<uint8_t>(count));
        else
            message.u8(128).u8(static_cast<uint8_t>(count >> 16)).u8(static_cast<uint8_t>(count >> 8)).u8(static_cast<uint8_t>(count));
    }
    return message.bytes();
}

// The reference: the same reading, summed into a std::map that then replaces the held one.
void foldIntoStdMap(const InputMessagePtr& message, std::map<std::pair<uint16_t, uint8_t>, uint32_t>& held)
{
    message->setReadPos(message->getHeaderPos() + 1);
    const uint16_t count = message->getU16();
    std::map<std::pair<uint16_t, uint8_t>, uint32_t> counts;
    for (uint16_t i = 0; i < count; ++i) {
        const uint16_t itemId = message->getU16();
        const uint8_t tier = message->getU8();
        uint32_t& sum = counts[{ itemId, tier }];
        const uint64_t next = static_cast<uint64_t>(sum) + InventoryCountFold::readCount(message, ProtocolVersion);
        sum = static_cast<uint32_t>(std::min<uint64_t>(next, std::numeric_limits<uint32_t>::max()));
    }
    held = std::move(counts);
}

void BM_PlayerInventoryMessage(benchmark::State& state)
{
    Session session;
    const InputMessagePtr message = qentest::serverMessage(inventoryMessage());
    const InputMessagePtr reference = qentest::serverMessage(inventoryMessage());
    std::map<std::pair<uint16_t, uint8_t>, uint32_t> held;
    session.receive(message);
    foldIntoStdMap(reference, held);

    double ownSeconds = 0;
    double referenceSeconds = 0;
    size_t ownAllocations = 0;
    size_t referenceAllocations = 0;
    for (auto _ : state) {
        size_t before = benchheap::allocations.load();
        double start = threadSeconds();
        session.receive(message);
        ownSeconds += threadSeconds() - start;
        ownAllocations += benchheap::allocations.load() - before;

        before = benchheap::allocations.load();
        start = threadSeconds();
        foldIntoStdMap(reference, held);
        referenceSeconds += threadSeconds() - start;
        referenceAllocations += benchheap::allocations.load() - before;
        benchmark::DoNotOptimize(held);
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["us/message"] = ownSeconds * 1e6 / iterations;
    state.counters["std::map us/message"] = referenceSeconds * 1e6 / iterations;
    state.counters["std::map/own"] = ownSeconds > 0 ? referenceSeconds / ownSeconds : 0;
    state.counters["allocs/message"] = static_cast<double>(ownAllocations) / iterations;
    state.counters["std::map allocs/message"] = static_cast<double>(referenceAllocations) / iterations;
    state.counters["entries kept"] = static_cast<double>(held.size());
}
BENCHMARK(BM_PlayerInventoryMessage)->Unit(benchmark::kMicrosecond);

}
