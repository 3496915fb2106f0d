#pragma once

#include <benchmark/benchmark.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace benchnet {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

inline double microsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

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

// The reference: a bare Asio client on a context of its own, polled the way
// the engine polls its network context.
class PlainEchoClient
{
public:
    explicit PlainEchoClient(uint16_t port)
    {
        m_socket.connect(tcp::endpoint(asio::ip::address_v4::loopback(), port));
        m_socket.set_option(tcp::no_delay(true));
    }

    // Microseconds from the write to the last echoed byte.
    double roundTrip(const std::vector<uint8_t>& message)
    {
        const auto start = Clock::now();
        m_buffer.resize(message.size());
        bool done = false;
        asio::async_write(m_socket, asio::buffer(message), [](const boost::system::error_code&, size_t) {});
        asio::async_read(m_socket, asio::buffer(m_buffer), [&](const boost::system::error_code&, size_t) { done = true; });
        while (!done) {
            m_context.restart();
            m_context.poll();
        }
        return microsSince(start);
    }

private:
    asio::io_context m_context;
    tcp::socket m_socket{ m_context };
    std::vector<uint8_t> m_buffer;
};

inline double percentile(std::vector<double> samples, double q)
{
    std::sort(samples.begin(), samples.end());
    return samples[static_cast<size_t>(q * static_cast<double>(samples.size() - 1))];
}

// p50 and p99 of both sides and their ratios.
inline void reportLatencies(benchmark::State& state, const std::vector<double>& engine, const std::vector<double>& plain)
{
    const double engineP50 = percentile(engine, 0.5);
    const double plainP50 = percentile(plain, 0.5);
    state.counters["p50_us"] = engineP50;
    state.counters["p99_us"] = percentile(engine, 0.99);
    state.counters["plain_p50_us"] = plainP50;
    state.counters["plain_p99_us"] = percentile(plain, 0.99);
    state.counters["p50_ratio"] = engineP50 / plainP50;
    state.counters["p99_ratio"] = percentile(engine, 0.99) / percentile(plain, 0.99);
}

}
