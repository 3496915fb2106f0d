#include "allocation_counter.h"
#include "echo_server.h"

#include "net/connection.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using benchnet::Clock;
using benchnet::EchoServer;
using benchnet::microsSince;

// The empty poll runs twice in every processing step.
void BM_EmptyPoll(benchmark::State& state)
{
    Connection::poll();
    const size_t before = g_allocations.load();
    for (auto _ : state)
        Connection::poll();
    state.counters["allocs/op"] = benchmark::Counter(static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_EmptyPoll)->Iterations(1000000);

// Round trips through Connection and through a plain Asio client, taken in
// turns against the same server, both polled the same way.
void BM_LoopbackEcho(benchmark::State& state)
{
    const size_t size = static_cast<size_t>(state.range(0));
    const std::vector<uint8_t> message(size, 0x5A);
    EchoServer server;

    auto connection = std::make_shared<Connection>();
    bool connected = false;
    connection->connect("127.0.0.1", server.port(), [&] { connected = true; });
    while (!connected)
        Connection::poll();

    benchnet::PlainEchoClient plain(server.port());

    std::vector<double> engineSamples;
    std::vector<double> plainSamples;
    for (auto _ : state) {
        auto start = Clock::now();
        size_t got = 0;
        connection->write(message.data(), message.size());
        connection->read(static_cast<uint16_t>(size), [&](uint8_t*, uint16_t count) { got = count; });
        while (got == 0)
            Connection::poll();
        engineSamples.push_back(microsSince(start));

        plainSamples.push_back(plain.roundTrip(message));
    }
    connection->close();
    Connection::poll();

    benchnet::reportLatencies(state, engineSamples, plainSamples);
}
BENCHMARK(BM_LoopbackEcho)->Arg(64)->Arg(4096)->Iterations(5000)->Unit(benchmark::kMicrosecond);

}
