#include "net/proxymanager.h"

#include "app/core/logger.h"
#include "net/proxy/proxyregistry.h"

#include <boost/asio/error.hpp>

#include <algorithm>

namespace asio = boost::asio;

ProxyManager g_proxy;

namespace {

ProxyManager* g_proxyManager = nullptr;

std::string keyOf(const Proxy& proxy) { return proxy.getHost() + ":" + std::to_string(proxy.getPort()); }

// Drops expired entries and calls the visitor with each live one; a visitor
// returning true removes its entry.
template<typename T, typename F>
void sweep(std::vector<std::weak_ptr<T>>& list, F&& visit)
{
    std::erase_if(list, [&](const std::weak_ptr<T>& entry) {
        const auto live = entry.lock();
        return !live || visit(live);
    });
}

}

ProxyManager* getProxyManager() { return g_proxyManager; }

void setProxyManager(ProxyManager* manager) { g_proxyManager = manager; }

ProxyManager::ProxyManager(ProxyTiming proxyTiming, SessionTiming sessionTiming) :
    m_work(asio::make_work_guard(m_context)),
    m_proxyTiming(std::move(proxyTiming)),
    m_sessionTiming(std::move(sessionTiming))
{
}

ProxyManager::~ProxyManager() { terminate(); }

void ProxyManager::init()
{
    if (m_started.exchange(true))
        return;
    if (!m_work) {
        m_context.restart();
        m_work.emplace(asio::make_work_guard(m_context));
    }
    m_loopDone = false;
    m_thread = std::thread([this] { runLoop(); });
}

void ProxyManager::runLoop()
{
    for (;;) {
        try {
            m_context.run();
            break;
        } catch (const std::exception& e) {
            g_logger.traceError("proxy loop: {}", e.what());
        } catch (...) {
            g_logger.traceError("proxy loop: unknown exception");
        }
    }
    std::lock_guard lock(m_loopMutex);
    m_loopDone = true;
    m_loopEnded.notify_all();
}

void ProxyManager::terminate()
{
    if (!m_started.exchange(false))
        return;
    clear();
    m_work.reset();
    {
        // A name resolution still pending keeps the loop busy: stop it after
        // the closing tasks had their time.
        std::unique_lock lock(m_loopMutex);
        if (!m_loopEnded.wait_for(lock, TerminateGrace, [this] { return m_loopDone; }))
            m_context.stop();
    }
    m_thread.join();
    // The loop is gone: nothing else touches these now.
    proxy::runningProxies.clear();
    proxy::sessionsById.clear();
}

void ProxyManager::addProxy(const std::string& host, uint16_t port, int32_t priority)
{
    for (const auto& entry : m_proxies) {
        const auto proxy = entry.lock();
        if (proxy && proxy->getHost() == host && proxy->getPort() == port)
            return;
    }
    auto proxy = std::make_shared<Proxy>(m_context, host, port, priority, m_proxyTiming);
    proxy->start();
    m_proxies.push_back(proxy);
}

void ProxyManager::removeProxy(const std::string& host, uint16_t port)
{
    sweep(m_proxies, [&](const std::shared_ptr<Proxy>& proxy) {
        if (proxy->getHost() != host || proxy->getPort() != port)
            return false;
        proxy->terminate();
        return true;
    });
}

void ProxyManager::clear()
{
    for (const auto& entry : m_sessions)
        if (const auto session = entry.lock())
            session->terminate(asio::error::eof);
    m_sessions.clear();
    for (const auto& entry : m_proxies)
        if (const auto proxy = entry.lock())
            proxy->terminate();
    m_proxies.clear();
}

std::map<std::string, uint32_t> ProxyManager::getProxies() const
{
    std::map<std::string, uint32_t> result;
    for (const auto& entry : m_proxies)
        if (const auto proxy = entry.lock())
            result[keyOf(*proxy)] = static_cast<uint32_t>(proxy->getPing());
    return result;
}

std::map<std::string, std::string> ProxyManager::getProxiesDebugInfo() const
{
    std::map<std::string, std::string> result;
    for (const auto& entry : m_proxies)
        if (const auto proxy = entry.lock())
            result[keyOf(*proxy)] = proxy->getDebugInfo();
    return result;
}

int32_t ProxyManager::getPing() const
{
    uint32_t best = 0;
    for (const auto& entry : m_proxies) {
        const auto proxy = entry.lock();
        const auto ping = proxy ? static_cast<uint32_t>(proxy->getPing()) : 0;
        if (ping != 0 && (best == 0 || ping < best))
            best = ping;
    }
    return static_cast<int32_t>(best);
}

uint32_t ProxyManager::createSession(uint16_t port, PacketCallback onPacket, ErrorCallback onError)
{
    auto session = std::make_shared<Session>(m_context, port, std::move(onPacket), std::move(onError), m_sessionTiming);
    session->start(m_maxActiveProxies.load());
    m_sessions.push_back(session);
    return session->getId();
}

void ProxyManager::send(uint32_t sessionId, const Packet& packet)
{
    for (const auto& entry : m_sessions) {
        const auto session = entry.lock();
        if (session && session->getId() == sessionId) {
            session->send(packet);
            return;
        }
    }
}

void ProxyManager::removeSession(uint32_t sessionId)
{
    sweep(m_sessions, [&](const std::shared_ptr<Session>& session) {
        if (session->getId() != sessionId)
            return false;
        session->terminate(asio::error::eof);
        return true;
    });
}
