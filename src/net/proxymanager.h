#pragma once

#include "net/proxy/proxy.h"
#include "net/proxy/session.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/system/error_code.hpp>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Carries protocols through relay servers instead of a direct connection.
// Scripts list the proxies; every proxy and session runs on the manager's
// own thread. The lists and every call below belong to the processing thread
// (init and terminate to the main thread while that one is not running); the
// packet and error callbacks of a session run on the proxy thread.
class ProxyManager
{
public:
    using Packet = ProxyFramePtr;
    // One whole game frame, its 16-bit size first.
    using PacketCallback = std::function<void(const Packet&)>;
    using ErrorCallback = std::function<void(const boost::system::error_code&)>;

    // How long terminate lets the loop wind down before it stops it.
    static constexpr std::chrono::milliseconds TerminateGrace{ 1000 };

    explicit ProxyManager(ProxyTiming proxyTiming = {}, SessionTiming sessionTiming = {});
    virtual ~ProxyManager();

    void init();
    void terminate();
    bool isStarted() const { return m_started.load(); }

    void addProxy(const std::string& host, uint16_t port, int32_t priority);
    void removeProxy(const std::string& host, uint16_t port);
    void clear();
    void setMaxActiveProxies(int32_t count) { m_maxActiveProxies.store(count > 0 ? count : 1); }
    int32_t getMaxActiveProxies() const { return m_maxActiveProxies.load(); }
    // host:port to ping in milliseconds.
    std::map<std::string, uint32_t> getProxies() const;
    std::map<std::string, std::string> getProxiesDebugInfo() const;
    // The lowest measured ping, 0 when none has one.
    int32_t getPing() const;

    // What protocols use; a seam for their tests.
    // True while proxies are listed.
    virtual bool isActive() const { return !m_proxies.empty(); }
    // A session towards the game port; its id is never 0.
    virtual uint32_t createSession(uint16_t port, PacketCallback onPacket, ErrorCallback onError);
    // One framed message; dropped when no session has the id.
    virtual void send(uint32_t sessionId, const Packet& packet);
    // Does nothing when no session has the id.
    virtual void removeSession(uint32_t sessionId);

    boost::asio::io_context& getContext() { return m_context; }

private:
    void runLoop();

    boost::asio::io_context m_context;
    std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> m_work;
    std::atomic<bool> m_started{ false };
    std::thread m_thread;
    std::mutex m_loopMutex;
    std::condition_variable m_loopEnded;
    bool m_loopDone{ false };
    std::atomic<int32_t> m_maxActiveProxies{ 2 };
    std::vector<std::weak_ptr<Proxy>> m_proxies;
    std::vector<std::weak_ptr<Session>> m_sessions;
    ProxyTiming m_proxyTiming;
    SessionTiming m_sessionTiming;
};

extern ProxyManager g_proxy;

// The application installs g_proxy before scripts run; nullptr leaves
// protocols without proxies.
ProxyManager* getProxyManager();
void setProxyManager(ProxyManager* manager);
