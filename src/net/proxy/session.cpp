#include "net/proxy/session.h"

#include "net/proxy/proxyregistry.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>

namespace asio = boost::asio;
using boost::system::error_code;

namespace {

int64_t sessionMillis()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

uint32_t wallClockId()
{
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    const auto id = static_cast<uint32_t>(nanos);
    return id != 0 ? id : 1;
}

uint32_t scoreOf(const ProxyLinkPtr& proxy) { return static_cast<uint32_t>(proxy->getScore()); }

}

Session::Session(asio::io_context& context, uint16_t gamePort, ReceiveCallback onReceive, ErrorCallback onError, Timing timing) :
    m_context(context),
    m_checkTimer(context),
    m_timing(std::move(timing)),
    m_id(wallClockId()),
    m_gamePort(gamePort),
    m_onReceive(std::move(onReceive)),
    m_onError(std::move(onError))
{
    if (!m_timing.clock)
        m_timing.clock = &sessionMillis;
}

void Session::start(int32_t maxProxies)
{
    asio::post(m_context, [self = shared_from_this(), maxProxies] {
        self->m_maxProxies = maxProxies;
        proxy::sessionsById[self->m_id] = self;
        self->m_lastActivity = self->now();
        self->check({});
    });
}

void Session::terminate(error_code error)
{
    if (m_terminated.exchange(true))
        return;
    asio::post(m_context, [self = shared_from_this(), error] { self->close(error); });
}

void Session::close(error_code error)
{
    const auto it = proxy::sessionsById.find(m_id);
    // Another session may have taken the id since.
    if (it != proxy::sessionsById.end() && (it->second.expired() || it->second.lock().get() == this))
        proxy::sessionsById.erase(it);
    m_checkTimer.cancel();
    if (m_onError)
        m_onError(error);
    for (const auto& proxy : m_proxies)
        proxy->removeSession(m_id);
    m_proxies.clear();
    m_received.clear();
    m_unacknowledged.clear();
    m_receivedBytes = m_unacknowledgedBytes = 0;
}

void Session::check(const error_code& error)
{
    if (error || m_terminated)
        return;
    // A clock that steps back counts as no time passed.
    if (now() - m_lastActivity > m_timing.idleTimeout) {
        terminate(asio::error::timed_out);
        return;
    }
    selectProxies();
    m_checkTimer.expires_after(m_timing.checkInterval);
    m_checkTimer.async_wait([self = shared_from_this()](const error_code& waitError) { self->check(waitError); });
}

void Session::selectProxies()
{
    // A terminated proxy sends nothing any more: it must not hold a place.
    for (auto it = m_proxies.begin(); it != m_proxies.end();) {
        if (!proxy::runningProxies.contains(*it))
            it = m_proxies.erase(it);
        else
            ++it;
    }

    ProxyLinkPtr best, worst, candidate;
    for (const auto& proxy : proxy::runningProxies) {
        const bool member = m_proxies.contains(proxy);
        if (proxy->getState() != ProxyState::Ready) {
            if (member)
                m_proxies.erase(proxy);
            continue;
        }
        const uint32_t score = scoreOf(proxy);
        if (member) {
            if (!best || score < scoreOf(best))
                best = proxy;
            if (!worst || score > scoreOf(worst))
                worst = proxy;
        } else if (!candidate || score < scoreOf(candidate)) {
            candidate = proxy;
        }
    }
    if (!candidate)
        return;
    const bool better = worst && worst != best && static_cast<uint64_t>(scoreOf(candidate)) + SwitchMargin < scoreOf(worst);
    if (!better && static_cast<int64_t>(m_proxies.size()) == m_maxProxies)
        return;
    addProxy(candidate);
    if (static_cast<int64_t>(m_proxies.size()) > m_maxProxies && worst) {
        worst->removeSession(m_id);
        m_proxies.erase(worst);
    }
}

void Session::addProxy(const ProxyLinkPtr& proxy)
{
    proxy->addSession(m_id, m_gamePort);
    m_proxies.insert(proxy);
    for (const auto& [packetId, frame] : m_unacknowledged)
        proxy->send(frame);
}

void Session::send(const ProxyFramePtr& message)
{
    if (!message || message->empty() || message->size() > MaxMessageSize) {
        terminate(asio::error::eof);
        return;
    }
    asio::dispatch(m_context, [self = shared_from_this(), message] { self->sendOnLoop(message); });
}

void Session::sendOnLoop(const ProxyFramePtr& message)
{
    // Nothing would ever carry it.
    if (m_terminated)
        return;
    const uint32_t packetId = m_nextSendId++;
    auto frame = ProxyFrame::data(m_id, packetId, m_nextReceiveId - 1, message->data(), message->size());
    m_unacknowledged.emplace(packetId, frame);
    m_unacknowledgedBytes += frame->size();
    if (m_unacknowledged.size() > MaxQueuedFrames || m_unacknowledgedBytes > MaxQueuedBytes) {
        terminate(asio::error::eof);
        return;
    }
    for (const auto& proxy : m_proxies)
        proxy->send(frame);
}

void Session::onPacket(uint32_t packetId, uint32_t acknowledgement, const ProxyFramePtr& gameFrame)
{
    if (m_terminated || packetId < m_nextReceiveId || !gameFrame)
        return;
    while (!m_unacknowledged.empty() && m_unacknowledged.begin()->first <= acknowledgement) {
        m_unacknowledgedBytes -= m_unacknowledged.begin()->second->size();
        m_unacknowledged.erase(m_unacknowledged.begin());
    }
    m_lastActivity = now();

    if (!m_received.emplace(packetId, gameFrame).second)
        return;
    m_receivedBytes += gameFrame->size();
    if (m_received.size() > MaxQueuedFrames || m_receivedBytes > MaxQueuedBytes) {
        terminate(asio::error::eof);
        return;
    }
    if (packetId != m_nextReceiveId)
        return;
    while (!m_received.empty() && m_received.begin()->first == m_nextReceiveId && !m_terminated) {
        ++m_nextReceiveId;
        auto frame = std::move(m_received.begin()->second);
        m_receivedBytes -= frame->size();
        m_received.erase(m_received.begin());
        if (m_onReceive)
            m_onReceive(frame);
    }
}
