#include "allocation_counter.h"
#include "echo_server.h"

#include "net/connection.h"
#include "net/gamehook.h"
#include "net/inputmessage.h"
#include "net/outputmessage.h"
#include "net/protocol.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using benchnet::Clock;
using benchnet::microsSince;

// Its own echoed frames come back as checksummed XTEA frames to receive.
class EchoProtocol : public Protocol
{
public:
    bool connected{ false };
    bool received{ false };

protected:
    void onConnect() override { connected = true; }
    void onRecv(const InputMessagePtr&) override { received = true; }
};

// Framed round trips through Protocol and the same byte count through a
// plain Asio client, in turns against one echo server.
void BM_ProtocolEcho(benchmark::State& state)
{
    g_gameHook.setClientVersion(1098);
    const size_t size = static_cast<size_t>(state.range(0));
    const std::string payload(size, 'p');
    benchnet::EchoServer server;

    auto protocol = std::make_shared<EchoProtocol>();
    protocol->enableChecksum();
    protocol->enableXteaEncryption();
    protocol->generateXteaKey();
    protocol->connect("127.0.0.1", server.port());
    while (!protocol->connected)
        Connection::poll();

    auto message = std::make_shared<OutputMessage>();
    message->addBytes(payload);
    protocol->send(message);
    protocol->recv();
    while (!protocol->received)
        Connection::poll();
    // Size, checksum, then the inner length and body in whole cipher blocks.
    const std::vector<uint8_t> frameSized(2 + 4 + (2 + size + 7) / 8 * 8, 0);

    benchnet::PlainEchoClient plain(server.port());
    std::vector<double> engineSamples;
    std::vector<double> plainSamples;
    engineSamples.reserve(static_cast<size_t>(state.max_iterations));
    plainSamples.reserve(static_cast<size_t>(state.max_iterations));
    size_t allocations = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const size_t before = g_allocations.load();
        message->addBytes(payload);
        protocol->received = false;
        protocol->send(message);
        protocol->recv();
        while (!protocol->received)
            Connection::poll();
        allocations += g_allocations.load() - before;
        engineSamples.push_back(microsSince(start));

        plainSamples.push_back(plain.roundTrip(frameSized));
    }
    protocol->disconnect();
    Connection::poll();
    g_gameHook.setClientVersion(0);

    benchnet::reportLatencies(state, engineSamples, plainSamples);
    state.counters["allocs/op"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ProtocolEcho)->Arg(64)->Arg(1024)->Iterations(5000)->Unit(benchmark::kMicrosecond);

}
