#include "allocation_counter.h"

#include "net/connection.h"

#include <benchmark/benchmark.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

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

// Echoes every byte back, on a thread and a context of its own.
class EchoServer
{
public:
    EchoServer()
    {
        accept();
        m_thread = std::thread([this] { m_context.run(); });
    }
    ~EchoServer()
    {
        m_context.stop();
        m_thread.join();
    }
    uint16_t port() const { return m_acceptor.local_endpoint().port(); }

private:
    struct Session : std::enable_shared_from_this<Session>
    {
        explicit Session(tcp::socket s) : socket(std::move(s)) {}
        void read()
        {
            socket.async_read_some(asio::buffer(data), [self = shared_from_this()](const boost::system::error_code& error, size_t size) {
                if (error)
                    return;
                asio::async_write(self->socket, asio::buffer(self->data, size), [self](const boost::system::error_code& writeError, size_t) {
                    if (!writeError)
                        self->read();
                });
            });
        }
        tcp::socket socket;
        char data[65536];
    };

    void accept()
    {
        m_acceptor.async_accept([this](const boost::system::error_code& error, tcp::socket socket) {
            if (error)
                return;
            socket.set_option(tcp::no_delay(true));
            std::make_shared<Session>(std::move(socket))->read();
            accept();
        });
    }

    asio::io_context m_context;
    tcp::acceptor m_acceptor{ m_context, tcp::endpoint(asio::ip::address_v4::loopback(), 0) };
    std::thread m_thread;
};

double percentile(std::vector<double> samples, double q)
{
    std::sort(samples.begin(), samples.end());
    return samples[static_cast<size_t>(q * static_cast<double>(samples.size() - 1))];
}

using Clock = std::chrono::steady_clock;

double microsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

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

    asio::io_context plainContext;
    tcp::socket plain(plainContext);
    plain.connect(tcp::endpoint(asio::ip::address_v4::loopback(), server.port()));
    plain.set_option(tcp::no_delay(true));
    std::vector<uint8_t> plainBuffer(size);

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

        start = Clock::now();
        bool done = false;
        asio::async_write(plain, asio::buffer(message), [](const boost::system::error_code&, size_t) {});
        asio::async_read(plain, asio::buffer(plainBuffer), [&](const boost::system::error_code&, size_t) { done = true; });
        while (!done) {
            plainContext.restart();
            plainContext.poll();
        }
        plainSamples.push_back(microsSince(start));
    }
    connection->close();
    Connection::poll();

    const double engineP50 = percentile(engineSamples, 0.5);
    const double plainP50 = percentile(plainSamples, 0.5);
    state.counters["p50_us"] = engineP50;
    state.counters["p99_us"] = percentile(engineSamples, 0.99);
    state.counters["plain_p50_us"] = plainP50;
    state.counters["plain_p99_us"] = percentile(plainSamples, 0.99);
    state.counters["p50_ratio"] = engineP50 / plainP50;
    state.counters["p99_ratio"] = percentile(engineSamples, 0.99) / percentile(plainSamples, 0.99);
}
BENCHMARK(BM_LoopbackEcho)->Arg(64)->Arg(4096)->Iterations(5000)->Unit(benchmark::kMicrosecond);

}
