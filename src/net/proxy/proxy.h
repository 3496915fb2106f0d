#pragma once

#include "net/proxy/proxyframe.h"
#include "net/proxy/proxylink.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The clock, the times and the resolver of a proxy; tests put their own.
struct ProxyTiming
{
    using ResolveHandler = std::function<void(const boost::system::error_code&, std::vector<boost::asio::ip::address>)>;
    using ResolveFunction = std::function<void(const std::string& host, ResolveHandler)>;

    // Steady milliseconds.
    std::function<int64_t()> clock;
    std::chrono::milliseconds checkInterval{ 2500 };
    int64_t connectTimeout{ 12450 };
    int64_t readyTimeout{ 7450 };
    // Null for the system resolver.
    ResolveFunction resolve;
};

// The client's one TCP connection to one proxy server. It reconnects by
// itself, measures its ping and relays the frames of the sessions. Built,
// started, queried and terminated on the script thread; everything else runs
// on the proxy thread.
class Proxy : public ProxyLink, public std::enable_shared_from_this<Proxy>
{
public:
    using Timing = ProxyTiming;

    static constexpr int32_t LostPing = 5000;
    static constexpr size_t MaxQueuedBytes = 16 * 1024 * 1024;

    Proxy(boost::asio::io_context& context, const std::string& host, uint16_t port, int32_t priority, Timing timing = {});

    void start();
    void terminate();

    // Proxy thread.
    void send(const ProxyFramePtr& frame) override;
    void addSession(uint32_t sessionId, uint16_t gamePort) override;
    void removeSession(uint32_t sessionId) override;

    std::string getDebugInfo() const;
    const std::string& getHost() const { return m_host; }
    uint16_t getPort() const { return m_port; }
    ProxyState getState() const override { return m_state.load(); }
    int32_t getPing() const { return m_ping.load(); }
    int32_t getPriority() const { return m_priority; }
    int32_t getScore() const override { return static_cast<int32_t>(static_cast<uint32_t>(m_priority) + static_cast<uint32_t>(m_ping.load())); }
    uint32_t getConnectionAttempts() const { return m_connections.load(); }
    uint32_t getSessionCount() const { return m_sessions.load(); }
    size_t getQueuedBytes() const { return m_queuedBytes.load(); }
    bool isTerminated() const { return m_terminated.load(); }

private:
    int64_t now() const;
    void check(const boost::system::error_code& error);
    void connect();
    void onResolve(uint32_t attempt, const boost::system::error_code& error, const std::vector<boost::asio::ip::address>& addresses);
    void onConnect(uint32_t attempt, const boost::system::error_code& error);
    void disconnect();
    void readHeader();
    void onHeader(uint32_t attempt, const boost::system::error_code& error, size_t bytes);
    void onPacket(uint32_t attempt, const boost::system::error_code& error, size_t bytes);
    void writeFront();
    void onSent(uint32_t attempt, const boost::system::error_code& error, size_t bytes);
    void sendPing();
    void dropQueue();

    boost::asio::io_context& m_context;
    boost::asio::ip::tcp::socket m_socket;
    boost::asio::steady_timer m_checkTimer;
    std::unique_ptr<boost::asio::ip::tcp::resolver> m_resolver;
    Timing m_timing;

    std::atomic<ProxyState> m_state{ ProxyState::Disconnected };
    const std::string m_host;
    const uint16_t m_port;
    std::atomic<bool> m_terminated{ false };
    std::array<uint8_t, 65535> m_buffer;
    std::deque<ProxyFramePtr> m_sendQueue;
    std::atomic<size_t> m_queuedBytes{ 0 };
    bool m_waitingForPong{ false };
    std::atomic<int32_t> m_ping{ 0 };
    const int32_t m_priority;
    int64_t m_timestamp{ 0 };
    // Each attempt gets a number: completions of an earlier socket or
    // resolver are told apart and ignored.
    uint32_t m_attempt{ 0 };

    std::atomic<uint32_t> m_framesReceived{ 0 };
    std::atomic<uint32_t> m_framesSent{ 0 };
    std::atomic<uint32_t> m_bytesReceived{ 0 };
    std::atomic<uint32_t> m_bytesSent{ 0 };
    std::atomic<uint32_t> m_connections{ 0 };
    std::atomic<uint32_t> m_sessions{ 0 };

    mutable std::mutex m_addressMutex;
    std::string m_resolvedAddress;
};

using ProxyPtr = std::shared_ptr<Proxy>;
