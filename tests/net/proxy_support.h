#pragma once

#include "waitlimit.h"
#include "net/proxy/proxy.h"
#include "net/proxy/proxyframe.h"
#include "net/proxy/proxyregistry.h"
#include "net/proxy/sessionlink.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace proxytest {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using Bytes = std::vector<uint8_t>;

// A proxy server on 127.0.0.1 that records every frame and answers pings
// while asked to. Lives on the proxy thread's context.
class FakeProxyServer
{
public:
    explicit FakeProxyServer(asio::io_context& context) : m_context(context), m_acceptor(context, tcp::endpoint(asio::ip::address_v4::loopback(), 0))
    {
        accept();
    }

    uint16_t port() const { return m_port; }

    std::atomic<bool> answerPings{ true };
    std::atomic<bool> reading{ true };
    std::atomic<int> connections{ 0 };
    std::atomic<int> unansweredPings{ 0 };

    // Proxy thread only.
    std::vector<Bytes> frames;
    void sendRaw(const Bytes& bytes)
    {
        auto copy = std::make_shared<Bytes>(bytes);
        asio::async_write(*m_socket, asio::buffer(*copy), [copy](const boost::system::error_code&, size_t) {});
    }
    void sendPong() { sendRaw({ 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }); }
    void closeClient()
    {
        boost::system::error_code ignored;
        if (m_socket)
            m_socket->close(ignored);
    }
    void stop()
    {
        boost::system::error_code ignored;
        m_acceptor.close(ignored);
        closeClient();
    }

private:
    void accept()
    {
        auto socket = std::make_shared<tcp::socket>(m_context);
        m_acceptor.async_accept(*socket, [this, socket](const boost::system::error_code& error) {
            if (error)
                return;
            closeClient();
            m_socket = socket;
            ++connections;
            if (reading)
                readHeader(socket);
            accept();
        });
    }
    void readHeader(const std::shared_ptr<tcp::socket>& socket)
    {
        asio::async_read(*socket, asio::buffer(m_header), [this, socket](const boost::system::error_code& error, size_t) {
            if (error)
                return;
            uint16_t size;
            std::memcpy(&size, m_header, 2);
            auto body = std::make_shared<Bytes>(size);
            asio::async_read(*socket, asio::buffer(*body), [this, socket, body](const boost::system::error_code& bodyError, size_t) {
                if (bodyError)
                    return;
                Bytes frame{ m_header[0], m_header[1] };
                frame.insert(frame.end(), body->begin(), body->end());
                frames.push_back(frame);
                uint32_t session;
                std::memcpy(&session, body->data(), 4);
                if (session == 0 && answerPings)
                    sendPong();
                else if (session == 0)
                    ++unansweredPings;
                readHeader(socket);
            });
        });
    }

    asio::io_context& m_context;
    tcp::acceptor m_acceptor;
    uint16_t m_port{ m_acceptor.local_endpoint().port() };
    std::shared_ptr<tcp::socket> m_socket;
    uint8_t m_header[2];
};

// Stands in for a game session: records what the proxy hands it.
class RecordingSession : public SessionLink
{
public:
    struct Packet
    {
        uint32_t packetId;
        uint32_t acknowledgement;
        Bytes frame;
    };
    void onPacket(uint32_t packetId, uint32_t acknowledgement, const ProxyFramePtr& gameFrame) override
    {
        packets.push_back({ packetId, acknowledgement, *gameFrame });
    }
    void terminate(boost::system::error_code error) override { terminations.push_back(error); }

    std::vector<Packet> packets;
    std::vector<boost::system::error_code> terminations;
};

// Stands in for a proxy as a session sees it: its state and score are set by
// the test, and it records the frames it is given, session opens and closes
// included.
class FakeLink : public ProxyLink
{
public:
    explicit FakeLink(int32_t score, ProxyState state = ProxyState::Ready) : score(score), state(state) {}

    ProxyState getState() const override { return state.load(); }
    int32_t getScore() const override { return score.load(); }
    void send(const ProxyFramePtr& frame) override { frames.push_back(*frame); }
    void addSession(uint32_t sessionId, uint16_t gamePort) override { frames.push_back(*ProxyFrame::sessionOpen(sessionId, gamePort)); }
    void removeSession(uint32_t sessionId) override { frames.push_back(*ProxyFrame::sessionClose(sessionId)); }

    std::atomic<int32_t> score;
    std::atomic<ProxyState> state;
    std::vector<Bytes> frames;
};

// Polls a condition that another thread makes true.
inline bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + testwait::scaled(limit);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Numeric hosts resolve, names fail; nothing is asked of DNS.
inline void resolveNumeric(const std::string& host, ProxyTiming::ResolveHandler handler)
{
    boost::system::error_code error;
    const auto address = asio::ip::make_address(host, error);
    if (error)
        return handler(asio::error::host_not_found, {});
    handler({}, { address });
}

inline Bytes frameBytes(const ProxyFramePtr& frame) { return frame ? *frame : Bytes{}; }

inline uint32_t wordAt(const Bytes& bytes, size_t at)
{
    uint32_t value;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

}
