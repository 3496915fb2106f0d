// A market browse of the player's own 4,600 offers (2,300 buy, 2,300 sell)
// at 1280, the most a 64 KiB message holds in the smallest offer layout,
// and a store page of 200 offers at 1311, each read with no-op hooks listening,
// so that building the lists and their script tables is counted. CPU time
// and heap allocations per message.
#include "messageloop.h"

#include "app/core/logger.h"
#include "game/session/game.h"
#include "game/base/gameconfig.h"
#include "game/kit/capturingprotocolgame.h"
#include "game/kit/gamescript.h"
#include "game/kit/servermessagebuilder.h"
#include "net/inputmessage.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr uint32_t BrowseOffers = 4600;
constexpr uint16_t PageOffers = 200;

std::string browseMessage()
{
    qentest::ServerMessageBuilder message;
    message.u8(0xF9).u16(2);
    for (int side = 0; side < 2; ++side) {
        message.u32(BrowseOffers / 2);
        for (uint32_t i = 0; i < BrowseOffers / 2; ++i)
            message.u32(1700000000 + i).u16(static_cast<uint16_t>(i)).u16(3031).u16(10).u32(1000 + i);
    }
    return message.bytes();
}

std::string pageMessage()
{
    qentest::ServerMessageBuilder message;
    message.u8(0xFC).string("Mounts").u32(0).u8(0).u8(0).u16(0).u16(0).u16(PageOffers);
    for (uint16_t i = 0; i < PageOffers; ++i) {
        message.string("Offer " + std::to_string(i)).u8(2);
        for (int sub = 0; sub < 2; ++sub)
            message.u32(i * 2u + sub).u16(1).u32(250).u8(0).u8(0).u8(0);
        message.u8(1).u16(static_cast<uint16_t>(i + 1)).u8(1).u16(0).u16(30).u32(0).u8(0).u16(0);
    }
    return message.bytes();
}

void runMessage(benchmark::State& state, uint16_t version, const std::string& bytes, const char* hooks)
{
    g_logger.setLevel(Fw::LogFatal);
    g_gameConfig.setLastSupportedVersion(1600);
    g_game.setClientVersion(version);
    g_game.setProtocolVersion(version);
    qentest::GameScript script;
    script.run(hooks);
    const auto protocol = std::make_shared<qentest::CapturingProtocolGame>();
    const InputMessagePtr message = qentest::serverMessage(bytes);
    const auto receive = [&] {
        message->setReadPos(message->getHeaderPos());
        protocol->receive(message);
    };
    receive();
    if (message->getReadSize() != static_cast<int32_t>(bytes.size())) {
        state.SkipWithError("the message was not read whole");
        return;
    }
    protocolbench::timeMessages(state, receive);
}

void BM_ProtocolGameMarketBrowse4600(benchmark::State& state)
{
    runMessage(state, 1280, browseMessage(),
               "function g_game.onMarketReadOffer() end function g_game.onMarketBrowse() end");
}
BENCHMARK(BM_ProtocolGameMarketBrowse4600)->Unit(benchmark::kMillisecond);

void BM_ProtocolGameStorePage200(benchmark::State& state)
{
    runMessage(state, 1311, pageMessage(), "function g_game.onParseStoreCreateProducts() end");
}
BENCHMARK(BM_ProtocolGameStorePage200)->Unit(benchmark::kMillisecond);

}
