#include "net/proxy/proxy.h"

#include "net/proxy/proxyregistry.h"
#include "net/proxy/sessionlink.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <cstring>
#include <sstream>

namespace asio = boost::asio;
using boost::system::error_code;
using tcp = asio::ip::tcp;

namespace {

int64_t steadyMillis()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}

Proxy::Proxy(asio::io_context& context, const std::string& host, uint16_t port, int32_t priority, Timing timing) :
    m_context(context),
    m_socket(context),
    m_checkTimer(context),
    m_timing(std::move(timing)),
    m_host(host),
    m_port(port),
    m_priority(priority)
{
    if (!m_timing.clock)
        m_timing.clock = &steadyMillis;
}

int64_t Proxy::now() const { return m_timing.clock(); }

void Proxy::start()
{
    asio::post(m_context, [self = shared_from_this()] {
        proxy::runningProxies.insert(self);
        self->check({});
    });
}

void Proxy::terminate()
{
    if (m_terminated.exchange(true))
        return;
    asio::post(m_context, [self = shared_from_this()] {
        proxy::runningProxies.erase(self);
        self->disconnect();
        self->dropQueue();
        if (self->m_resolver)
            self->m_resolver->cancel();
        self->m_checkTimer.cancel();
    });
}

void Proxy::check(const error_code& error)
{
    if (error || m_terminated)
        return;
    const int64_t elapsed = now() - m_timestamp;
    switch (m_state.load()) {
    case ProxyState::Disconnected:
        connect();
        break;
    case ProxyState::Connecting:
        if (elapsed > m_timing.connectTimeout)
            disconnect();
        break;
    case ProxyState::Connected:
        if (m_waitingForPong && elapsed > m_timing.connectTimeout)
            disconnect();
        break;
    case ProxyState::Ready:
        if (!m_waitingForPong)
            sendPing();
        else if (elapsed > m_timing.readyTimeout)
            disconnect();
        break;
    }
    m_checkTimer.expires_after(m_timing.checkInterval);
    m_checkTimer.async_wait([self = shared_from_this()](const error_code& waitError) { self->check(waitError); });
}

void Proxy::connect()
{
    dropQueue();
    ++m_connections;
    m_waitingForPong = false;
    m_state = ProxyState::Connecting;
    m_sessions = 0;
    const uint32_t attempt = ++m_attempt;

    auto onResolved = [self = shared_from_this(), attempt](const error_code& error, const std::vector<asio::ip::address>& addresses) {
        self->onResolve(attempt, error, addresses);
    };
    if (m_timing.resolve) {
        // Counted as work like a pending system resolution.
        auto guard = asio::make_work_guard(m_context);
        m_timing.resolve(m_host, [this, onResolved, guard](const error_code& error, std::vector<asio::ip::address> addresses) {
            asio::post(m_context, [onResolved, error, addresses = std::move(addresses), guard] { onResolved(error, addresses); });
        });
        return;
    }
    // A new resolver abandons one still pending.
    m_resolver = std::make_unique<tcp::resolver>(m_context);
    m_resolver->async_resolve(m_host, "80", [onResolved](const error_code& error, const tcp::resolver::results_type& results) {
        std::vector<asio::ip::address> addresses;
        for (const auto& entry : results)
            addresses.push_back(entry.endpoint().address());
        onResolved(error, addresses);
    });
}

void Proxy::onResolve(uint32_t attempt, const error_code& error, const std::vector<asio::ip::address>& addresses)
{
    // A terminated proxy starts nothing from a late answer.
    if (attempt != m_attempt || m_terminated || error == asio::error::operation_aborted)
        return;
    asio::ip::address address;
    if (!error && !addresses.empty()) {
        address = addresses.front();
    } else {
        error_code parseError;
        address = asio::ip::make_address_v4(m_host, parseError);
        if (parseError) {
            m_state = ProxyState::Disconnected;
            return;
        }
    }
    {
        std::lock_guard lock(m_addressMutex);
        m_resolvedAddress = address.to_string();
    }
    m_socket = tcp::socket(m_context);
    m_timestamp = now();
    m_socket.async_connect(tcp::endpoint(address, m_port),
                           [self = shared_from_this(), attempt](const error_code& connectError) { self->onConnect(attempt, connectError); });
}

void Proxy::onConnect(uint32_t attempt, const error_code& error)
{
    if (attempt != m_attempt)
        return;
    if (m_terminated) {
        disconnect();
        return;
    }
    if (error) {
        m_state = ProxyState::Disconnected;
        return;
    }
    error_code ignored;
    m_socket.set_option(tcp::no_delay(true), ignored);
    m_socket.set_option(asio::socket_base::send_buffer_size(65536), ignored);
    m_socket.set_option(asio::socket_base::receive_buffer_size(65536), ignored);
    m_state = ProxyState::Connected;
    readHeader();
    sendPing();
}

void Proxy::disconnect()
{
    if (m_socket.is_open()) {
        error_code ignored;
        m_socket.close(ignored);
    }
    m_ping = LostPing;
    m_state = ProxyState::Disconnected;
}

void Proxy::readHeader()
{
    asio::async_read(m_socket, asio::buffer(m_buffer.data(), 2),
                     [self = shared_from_this(), attempt = m_attempt](const error_code& error, size_t bytes) { self->onHeader(attempt, error, bytes); });
}

void Proxy::onHeader(uint32_t attempt, const error_code& error, size_t bytes)
{
    if (attempt != m_attempt)
        return;
    if (error || bytes != 2) {
        disconnect();
        return;
    }
    ++m_framesReceived;
    m_bytesReceived += 2;
    uint16_t size;
    std::memcpy(&size, m_buffer.data(), 2);
    if (size < ProxyFrame::MinBodySize) {
        disconnect();
        return;
    }
    asio::async_read(m_socket, asio::buffer(m_buffer.data(), size),
                     [self = shared_from_this(), attempt](const error_code& readError, size_t read) { self->onPacket(attempt, readError, read); });
}

void Proxy::onPacket(uint32_t attempt, const error_code& error, size_t bytes)
{
    if (attempt != m_attempt)
        return;
    if (error || bytes < ProxyFrame::MinBodySize) {
        disconnect();
        return;
    }
    m_bytesReceived += static_cast<uint32_t>(bytes);
    const auto header = ProxyFrame::readHeader(m_buffer.data());

    if (header.sessionId == 0) {
        // The ping is stored before the state, so whoever sees Ready reads the measured ping.
        m_ping = static_cast<int32_t>(now() - m_timestamp);
        m_waitingForPong = false;
        if (m_state == ProxyState::Connected)
            m_state = ProxyState::Ready;
        readHeader();
        return;
    }

    if (header.packetId == ProxyFrame::ClosePacketId) {
        const auto it = proxy::sessionsById.find(header.sessionId);
        if (it != proxy::sessionsById.end()) {
            if (auto session = it->second.lock())
                session->terminate(asio::error::eof);
        }
        readHeader();
        return;
    }

    // The game frame must lie inside the bytes received.
    auto gameFrame = ProxyFrame::readGameFrame(m_buffer.data(), bytes);
    if (!gameFrame) {
        disconnect();
        return;
    }
    const auto it = proxy::sessionsById.find(header.sessionId);
    if (it != proxy::sessionsById.end()) {
        if (auto session = it->second.lock())
            session->onPacket(header.packetId, header.third, gameFrame);
    }
    readHeader();
}

void Proxy::send(const ProxyFramePtr& frame)
{
    if (m_terminated || !frame)
        return;
    // A server that stopped reading must not make the queue grow without end.
    if (m_queuedBytes.load() + frame->size() > MaxQueuedBytes) {
        disconnect();
        dropQueue();
        return;
    }
    const bool wasEmpty = m_sendQueue.empty();
    m_sendQueue.push_back(frame);
    m_queuedBytes += frame->size();
    if (wasEmpty)
        writeFront();
}

void Proxy::writeFront()
{
    const auto& frame = m_sendQueue.front();
    asio::async_write(m_socket, asio::buffer(*frame),
                      [self = shared_from_this(), frame, attempt = m_attempt](const error_code& error, size_t bytes) {
                          self->onSent(attempt, error, bytes);
                      });
}

void Proxy::onSent(uint32_t attempt, const error_code& error, size_t bytes)
{
    // Terminating drops the queue while a write may still complete.
    if (attempt != m_attempt || m_sendQueue.empty())
        return;
    if (error) {
        disconnect();
        return;
    }
    ++m_framesSent;
    m_bytesSent += static_cast<uint32_t>(bytes);
    m_queuedBytes -= m_sendQueue.front()->size();
    m_sendQueue.pop_front();
    if (!m_sendQueue.empty())
        writeFront();
}

void Proxy::dropQueue()
{
    m_sendQueue.clear();
    m_queuedBytes = 0;
}

void Proxy::sendPing()
{
    m_waitingForPong = true;
    m_timestamp = now();
    send(ProxyFrame::ping(proxy::instanceId, m_ping.load()));
}

void Proxy::addSession(uint32_t sessionId, uint16_t gamePort)
{
    send(ProxyFrame::sessionOpen(sessionId, gamePort));
    ++m_sessions;
}

void Proxy::removeSession(uint32_t sessionId)
{
    send(ProxyFrame::sessionClose(sessionId));
    --m_sessions;
}

std::string Proxy::getDebugInfo() const
{
    std::string address;
    {
        std::lock_guard lock(m_addressMutex);
        address = m_resolvedAddress;
    }
    std::ostringstream line;
    line << "P: " << getScore() << " RP: " << m_ping.load() << " In: " << m_framesReceived.load() << " (" << m_bytesReceived.load()
         << ")  Out: " << m_framesSent.load() << " (" << m_bytesSent.load() << ") Conns: " << m_connections.load()
         << " Sess: " << m_sessions.load() << " R: " << address;
    return line.str();
}
