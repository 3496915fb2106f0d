#pragma once

#include "waitlimit.h"
#include "app/core/logger.h"
#include "net/connection.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace nettest {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// Polls the network context until the condition holds or the time is up.
inline bool pollUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + testwait::scaled(limit);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        Connection::poll();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// Polls for exactly this long, in every build: tests time against it.
inline void pollFor(std::chrono::milliseconds time)
{
    const auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end) {
        Connection::poll();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

// The lines logged since it was made, found behind a marker line.
class LogCapture
{
public:
    LogCapture() : m_marker("log capture " + std::to_string(++counter())) { g_logger.info(m_marker); }

    std::vector<std::string> lines() const
    {
        std::vector<std::string> result;
        for (const auto& message : g_logger.getLastMessages()) {
            if (message.message.find(m_marker) != std::string::npos)
                result.clear();
            else
                result.push_back(message.message);
        }
        return result;
    }
    bool contains(const std::string& text) const
    {
        for (const auto& line : lines())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

private:
    static int& counter()
    {
        static int value = 0;
        return value;
    }
    std::string m_marker;
};

// A peer on 127.0.0.1 served by the same network context as the client, so
// a test runs on one thread.
class Peer
{
public:
    Peer() : m_acceptor(Connection::getContext(), tcp::endpoint(asio::ip::address_v4::loopback(), 0)) { accept(); }
    ~Peer()
    {
        boost::system::error_code ignored;
        m_acceptor.close(ignored);
        m_socket.close(ignored);
        // The aborted handlers still point at this peer: run them now.
        Connection::poll();
    }

    uint16_t port() const { return m_acceptor.local_endpoint().port(); }
    bool accepted() const { return m_accepted; }
    bool closedByClient() const { return m_eof; }
    const std::string& received() const { return m_received; }

    void send(const std::string& bytes) { asio::write(m_socket, asio::buffer(bytes)); }
    // SO_LINGER 0: the close sends a reset.
    void reset()
    {
        m_socket.set_option(asio::socket_base::linger(true, 0));
        m_socket.close();
    }
    void close()
    {
        m_socket.shutdown(tcp::socket::shutdown_both);
        m_socket.close();
    }

private:
    void accept()
    {
        m_acceptor.async_accept(m_socket, [this](const boost::system::error_code& error) {
            if (error)
                return;
            m_accepted = true;
            readMore();
        });
    }
    void readMore()
    {
        m_socket.async_read_some(asio::buffer(m_buffer), [this](const boost::system::error_code& error, size_t size) {
            if (error) {
                m_eof = true;
                return;
            }
            m_received.append(m_buffer, size);
            readMore();
        });
    }

    tcp::acceptor m_acceptor;
    tcp::socket m_socket{ Connection::getContext() };
    char m_buffer[65536];
    std::string m_received;
    bool m_accepted{ false };
    bool m_eof{ false };
};

}
