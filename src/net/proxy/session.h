#pragma once

#include "net/proxy/proxyframe.h"
#include "net/proxy/proxylink.h"
#include "net/proxy/sessionlink.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>

// The clock and the times of a session; tests put their own.
struct SessionTiming
{
    // Steady milliseconds.
    std::function<int64_t()> clock;
    std::chrono::milliseconds checkInterval{ 500 };
    // Without data for longer than this the session ends.
    int64_t idleTimeout{ 30000 };
};

// One game connection carried over the proxies: every message goes through
// each proxy of the set, stays until acknowledged and goes again through each
// proxy added; the server's numbered messages arrive in order and once.
// Built, started and fed on the script thread; everything else runs on the
// proxy thread.
class Session : public SessionLink, public std::enable_shared_from_this<Session>
{
public:
    using Timing = SessionTiming;
    using ReceiveCallback = std::function<void(const ProxyFramePtr&)>;
    using ErrorCallback = std::function<void(const boost::system::error_code&)>;

    // A server that never fills a gap, or never acknowledges, must not make
    // either map grow without end.
    static constexpr size_t MaxQueuedFrames = 4096;
    static constexpr size_t MaxQueuedBytes = 16 * 1024 * 1024;
    static constexpr size_t MaxMessageSize = 65535 - 14;
    // Choosing a candidate over the worst member needs a lead of more than this.
    static constexpr uint32_t SwitchMargin = 20;

    Session(boost::asio::io_context& context, uint16_t gamePort, ReceiveCallback onReceive, ErrorCallback onError, Timing timing = {});

    void start(int32_t maxProxies);
    // One framed game message.
    void send(const ProxyFramePtr& message);
    void terminate(boost::system::error_code error) override;

    uint32_t getId() const { return m_id; }
    uint16_t getGamePort() const { return m_gamePort; }
    bool isTerminated() const { return m_terminated.load(); }

    // Proxy thread.
    void onPacket(uint32_t packetId, uint32_t acknowledgement, const ProxyFramePtr& gameFrame) override;
    void selectProxies();
    const std::set<ProxyLinkPtr>& getProxies() const { return m_proxies; }
    size_t getReceivedFrames() const { return m_received.size(); }
    size_t getReceivedBytes() const { return m_receivedBytes; }
    size_t getUnacknowledgedFrames() const { return m_unacknowledged.size(); }
    size_t getUnacknowledgedBytes() const { return m_unacknowledgedBytes; }

private:
    using FrameMap = std::map<uint32_t, ProxyFramePtr>;

    int64_t now() const { return m_timing.clock(); }
    void check(const boost::system::error_code& error);
    void sendOnLoop(const ProxyFramePtr& message);
    void addProxy(const ProxyLinkPtr& proxy);
    void close(boost::system::error_code error);

    boost::asio::io_context& m_context;
    boost::asio::steady_timer m_checkTimer;
    Timing m_timing;
    const uint32_t m_id;
    const uint16_t m_gamePort;
    std::atomic<bool> m_terminated{ false };
    ReceiveCallback m_onReceive;
    ErrorCallback m_onError;
    std::set<ProxyLinkPtr> m_proxies;
    int64_t m_maxProxies{ 1 };
    FrameMap m_received;
    FrameMap m_unacknowledged;
    size_t m_receivedBytes{ 0 };
    size_t m_unacknowledgedBytes{ 0 };
    uint32_t m_nextReceiveId{ 1 };
    uint32_t m_nextSendId{ 1 };
    int64_t m_lastActivity{ 0 };
};

using SessionPtr = std::shared_ptr<Session>;
