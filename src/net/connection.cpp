#include "net/connection.h"

#include "app/core/clock.h"
#include "app/core/logger.h"
#include "app/core/statsscope.h"
#include "app/stdext/raisedflag.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <algorithm>
#include <cstring>
#include <exception>
#include <string_view>

namespace asio = boost::asio;
using boost::system::error_code;

namespace {

asio::io_context g_ioContext;
// Idle output buffers shared by every connection; they keep their storage.
std::deque<std::shared_ptr<asio::streambuf>> g_outputPool;
Connection::ResolveFunction g_resolveFunction;

}

Connection::Connection() :
    m_readTimer(g_ioContext),
    m_writeTimer(g_ioContext),
    m_resolver(g_ioContext),
    m_socket(g_ioContext),
    m_activityTime(stdext::micros())
{
    m_inputBuffer.resize(128);
}

Connection::~Connection()
{
    close();
}

void Connection::poll()
{
    StatsScope scope(1, "PollConnection");
    g_ioContext.restart();
    // A posted handler that throws must not hold back the ones behind it.
    for (;;) {
        try {
            g_ioContext.poll();
            return;
        } catch (const std::exception& e) {
            g_logger.traceError("network handler failed: {}", e.what());
        } catch (...) {
            g_logger.traceError("network handler failed: unknown exception");
        }
    }
}

void Connection::terminate()
{
    g_ioContext.stop();
    g_outputPool.clear();
}

asio::io_context& Connection::getContext() { return g_ioContext; }

size_t Connection::getOutputPoolSize() { return g_outputPool.size(); }

void Connection::setResolver(ResolveFunction resolver) { g_resolveFunction = std::move(resolver); }

template<typename F>
void Connection::guarded(F&& body)
{
    try {
        body();
    } catch (const std::exception& e) {
        g_logger.traceError("connection handler failed: {}", e.what());
        handleError(asio::error::connection_aborted);
    } catch (...) {
        g_logger.traceError("connection handler failed: unknown exception");
        handleError(asio::error::connection_aborted);
    }
}

void Connection::armTimer(Deadline Connection::*deadline)
{
    Deadline& d = this->*deadline;
    d.active = true;
    d.due = asio::steady_timer::clock_type::now() + m_timeout;
    // A pending wait that ends first starts again for the rest.
    if (d.waiting && d.timer.expiry() <= d.due)
        return;
    startWait(deadline);
}

void Connection::startWait(Deadline Connection::*deadline)
{
    Deadline& d = this->*deadline;
    const uint32_t armed = ++d.generation;
    d.waiting = true;
    d.timer.expires_at(d.due);
    // Held weakly: a waiting timer must not keep a dropped connection open.
    const std::weak_ptr<LuaObject> weak = weak_from_this();
    d.timer.async_wait([weak, armed, deadline](const error_code& error) {
        if (const auto object = weak.lock())
            std::static_pointer_cast<Connection>(object)->onTimeout(error, armed, deadline);
    });
}

void Connection::stopTimer(Deadline Connection::*deadline)
{
    Deadline& d = this->*deadline;
    d.active = false;
    d.waiting = false;
    ++d.generation;
    d.timer.cancel();
}

void Connection::connect(const std::string& host, uint16_t port, const std::function<void()>& connectCallback)
{
    // A new attempt needs the socket now; what the last one still had to
    // send is dropped.
    if (m_closing)
        finishClose();
    m_connected = false;
    m_connecting = true;
    m_error.clear();
    m_connectCallback = connectCallback;
    const uint32_t attempt = ++m_attempt;

    auto onResolved = [self = self(), attempt](const error_code& error, Endpoints endpoints) {
        if (attempt != self->m_attempt)
            return;
        self->onResolve(error, std::move(endpoints));
    };
    if (g_resolveFunction) {
        // The injected resolver may answer at once; its answer still runs
        // from the context, as the system resolver's does.
        g_resolveFunction(host, port, [onResolved](const error_code& error, Endpoints endpoints) {
            asio::post(g_ioContext, [onResolved, error, endpoints = std::move(endpoints)]() mutable { onResolved(error, std::move(endpoints)); });
        });
    } else {
        m_resolver.async_resolve(host, std::to_string(port), asio::ip::resolver_base::address_configured,
                                 [onResolved](const error_code& error, const asio::ip::tcp::resolver::results_type& results) {
                                     Endpoints endpoints;
                                     for (const auto& entry : results)
                                         endpoints.push_back(entry.endpoint());
                                     onResolved(error, std::move(endpoints));
                                 });
    }
    armTimer(&Connection::m_readTimer);
}

void Connection::onResolve(const error_code& error, Endpoints endpoints)
{
    guarded([&] {
        cancelTimer(&Connection::m_readTimer);
        if (error == asio::error::operation_aborted || !m_connecting)
            return;
        if (error || endpoints.empty()) {
            handleError(error ? error : asio::error::host_not_found);
            return;
        }
        // Each address in turn, all within one time-out.
        asio::async_connect(m_socket, std::move(endpoints),
                            [self = self()](const error_code& connectError, const asio::ip::tcp::endpoint&) { self->onConnect(connectError); });
        armTimer(&Connection::m_readTimer);
    });
}

void Connection::onConnect(const error_code& error)
{
    guarded([&] {
        cancelTimer(&Connection::m_readTimer);
        m_activityTime = stdext::micros();
        if (error == asio::error::operation_aborted)
            return;
        if (error) {
            handleError(error);
        } else {
            m_connected = true;
            error_code optionError;
            m_socket.set_option(asio::ip::tcp::no_delay(true), optionError);
            if (optionError) {
                g_logger.traceError("set_option: {}", optionError.message());
                handleError(optionError);
                return;
            }
            if (m_connectCallback)
                m_connectCallback();
        }
        m_connecting = false;
    });
}

void Connection::write(const uint8_t* data, size_t size)
{
    if (!m_connected)
        return;
    if (!m_outputStream) {
        if (g_outputPool.empty()) {
            m_outputStream = std::make_shared<asio::streambuf>();
        } else {
            m_outputStream = std::move(g_outputPool.front());
            g_outputPool.pop_front();
        }
        // A posted flush instead of a zero-delay timer: same order, no timer
        // system calls on every message.
        asio::post(g_ioContext, [self = self(), attempt = m_attempt] {
            self->onCanWrite(attempt == self->m_attempt ? error_code() : asio::error::operation_aborted);
        });
    }
    auto buffer = m_outputStream->prepare(size);
    std::memcpy(buffer.data(), data, size);
    m_outputStream->commit(size);
}

void Connection::onCanWrite(const error_code& error)
{
    guarded([&] {
        if (error == asio::error::operation_aborted)
            return;
        // With a write in flight this flush waits for it and leaves after it.
        if (m_connected && !m_writing)
            internalWrite();
    });
}

void Connection::internalWrite()
{
    if ((!m_connected && !m_closing) || !m_outputStream)
        return;
    StreamBufferPtr buffer = std::move(m_outputStream);
    m_outputStream = nullptr;
    m_writing = true;
    asio::async_write(m_socket, *buffer, [self = self(), buffer](const error_code& error, size_t) { self->onWrite(error, buffer); });
    armTimer(&Connection::m_writeTimer);
}

void Connection::onWrite(const error_code& error, const StreamBufferPtr& buffer)
{
    guarded([&] {
        cancelTimer(&Connection::m_writeTimer);
        m_writing = false;
        if (error == asio::error::operation_aborted)
            return;
        buffer->consume(buffer->size());
        g_outputPool.push_back(buffer);
        if (m_closing) {
            if (error || !m_outputStream || m_outputStream->size() == 0)
                finishClose();
            else
                internalWrite();
            return;
        }
        if (m_connected && error) {
            handleError(error);
            return;
        }
        if (m_outputStream && m_outputStream->size() > 0)
            internalWrite();
    });
}

void Connection::read(uint16_t bytes, RecvCallback callback)
{
    if (!m_connected)
        return;
    m_recvCallback = std::move(callback);
    m_readKind = ReadKind::Exact;
    m_readWanted = bytes;
    requestRead();
}

void Connection::readUntil(const std::string& delimiter, RecvCallback callback)
{
    if (!m_connected)
        return;
    m_recvCallback = std::move(callback);
    m_readKind = ReadKind::Until;
    m_delimiter = delimiter;
    m_searched = 0;
    requestRead();
}

void Connection::readSome(RecvCallback callback)
{
    if (!m_connected)
        return;
    m_recvCallback = std::move(callback);
    m_readKind = ReadKind::Some;
    requestRead();
}

Connection::Readiness Connection::readiness(size_t& count)
{
    const size_t available = buffered();
    switch (m_readKind) {
    case ReadKind::Exact:
        count = m_readWanted;
        return available >= m_readWanted ? Readiness::Deliver : Readiness::Wait;
    case ReadKind::Some:
        count = std::min(available, MaxReadSome);
        return available > 0 ? Readiness::Deliver : Readiness::Wait;
    case ReadKind::Until:
        break;
    }
    // The callback's count is 16-bit: a line that does not fit it fails the
    // connection instead of being cut.
    const size_t window = std::min(available, MaxReadSome);
    const std::string_view unread(reinterpret_cast<const char*>(m_inputBuffer.data() + m_inputStart), window);
    const size_t found = unread.find(m_delimiter, std::min(m_searched, window));
    if (found != std::string_view::npos) {
        count = found + m_delimiter.size();
        // The delivery that follows finds it here again without a search.
        m_searched = found;
        return Readiness::Deliver;
    }
    if (available >= MaxReadSome)
        return Readiness::Overflow;
    // A delimiter cut at the end is found again once the rest arrives.
    m_searched = window >= m_delimiter.size() ? window - m_delimiter.size() + 1 : 0;
    return Readiness::Wait;
}

void Connection::requestRead()
{
    // Asked from a callback of the delivery loop: the loop serves it.
    if (m_delivering)
        return;
    size_t count;
    if (readiness(count) != Readiness::Wait) {
        // Never inside the caller's call: completions run from the context.
        postDelivery();
        return;
    }
    // A receive in flight serves it when it completes.
    if (!m_receiving)
        startReceive();
}

void Connection::postDelivery()
{
    if (m_deliveryPosted)
        return;
    m_deliveryPosted = true;
    asio::post(g_ioContext, [self = self(), attempt = m_attempt] {
        self->m_deliveryPosted = false;
        if (attempt != self->m_attempt)
            return;
        self->guarded([&] {
            self->m_activityTime = stdext::micros();
            self->deliver();
        });
    });
}

void Connection::startReceive()
{
    size_t need = 1;
    if (m_readKind == ReadKind::Exact)
        need = m_readWanted - buffered();
    if (m_inputStart > 0) {
        std::memmove(m_inputBuffer.data(), m_inputBuffer.data() + m_inputStart, buffered());
        m_inputEnd -= m_inputStart;
        m_inputStart = 0;
    }
    const size_t capacity = std::max(ReadAhead, m_inputEnd + need);
    if (m_inputBuffer.size() < capacity)
        m_inputBuffer.resize(capacity);
    // Whatever has arrived, at least what the read still lacks: a frame
    // that came in one segment is taken in one system call.
    m_receiving = true;
    asio::async_read(m_socket, asio::buffer(m_inputBuffer.data() + m_inputEnd, m_inputBuffer.size() - m_inputEnd), asio::transfer_at_least(need),
                     [self = self(), attempt = m_attempt](const error_code& error, size_t size) {
                         if (attempt == self->m_attempt)
                             self->onRecv(error, size);
                     });
    armTimer(&Connection::m_readTimer);
}

void Connection::onRecv(const error_code& error, size_t recvSize)
{
    guarded([&] {
        m_receiving = false;
        cancelTimer(&Connection::m_readTimer);
        m_activityTime = stdext::micros();
        if (error == asio::error::operation_aborted)
            return;
        if (!m_connected)
            return;
        if (error) {
            handleError(error);
            return;
        }
        m_inputEnd += recvSize;
        deliver();
    });
}

void Connection::deliver()
{
    const stdext::RaisedFlag delivering(m_delivering);

    Readiness state = Readiness::Wait;
    while (m_connected && m_recvCallback) {
        size_t count = 0;
        state = readiness(count);
        if (state == Readiness::Wait)
            break;
        if (state == Readiness::Overflow) {
            handleError(asio::error::message_size);
            return;
        }
        // The bytes are consumed before the call, so that a read it asks
        // for sees only what follows; they stay in place until it returns.
        uint8_t* data = m_inputBuffer.data() + m_inputStart;
        m_inputStart += count;
        // A finished read lets go of its reader; the callback may start the
        // next read, which stores its own.
        const RecvCallback callback = std::move(m_recvCallback);
        m_recvCallback = nullptr;
        callback(data, static_cast<uint16_t>(count));
    }
    m_delivering = false;
    if (m_inputStart == m_inputEnd && !m_receiving)
        m_inputStart = m_inputEnd = 0;
    if (m_connected && m_recvCallback && state == Readiness::Wait && !m_receiving)
        startReceive();
}

void Connection::onTimeout(const error_code& error, uint32_t generation, Deadline Connection::*deadline)
{
    Deadline& d = this->*deadline;
    if (generation != d.generation)
        return;
    d.waiting = false;
    if (error == asio::error::operation_aborted || !d.active)
        return;
    if (asio::steady_timer::clock_type::now() < d.due) {
        startWait(deadline);
        return;
    }
    d.active = false;
    guarded([&] { handleError(asio::error::timed_out); });
}

void Connection::handleError(const error_code& error)
{
    if (error == asio::error::operation_aborted)
        return;
    m_error = error;
    if (error == asio::error::broken_pipe || error == asio::error::connection_reset)
        g_logger.info("[net] peer closed the connection ({}): treated as a disconnect", error.message());
    if (m_errorCallback) {
        // A failing error callback must not keep the connection open.
        try {
            m_errorCallback(error);
        } catch (const std::exception& e) {
            g_logger.traceError("connection error callback failed: {}", e.what());
        }
    }
    if (m_connected || m_connecting)
        close();
    else if (m_closing)
        finishClose();
}

void Connection::close()
{
    if (!m_connected && !m_connecting)
        return;
    // With a write in flight, writing the buffered bytes now would put them
    // inside the stream it is still sending: they follow it, and the socket
    // closes after them (or at the write time-out).
    const bool linger = m_connected && !m_error && m_writing;
    if (!linger) {
        if (m_connected && !m_error && m_outputStream && m_outputStream->size() > 0)
            flushNow();
        m_outputStream.reset();
    }

    m_connected = false;
    m_connecting = false;
    ++m_attempt;
    m_connectCallback = nullptr;
    m_errorCallback = nullptr;
    m_recvCallback = nullptr;
    // Bytes read ahead belong to this stream only.
    m_inputStart = m_inputEnd = 0;
    m_receiving = false;

    m_resolver.cancel();
    stopTimer(&Connection::m_readTimer);
    if (linger) {
        m_closing = true;
        error_code ignored;
        m_socket.shutdown(asio::ip::tcp::socket::shutdown_receive, ignored);
        return;
    }
    stopTimer(&Connection::m_writeTimer);
    closeSocket();
}

void Connection::finishClose()
{
    m_closing = false;
    m_outputStream.reset();
    stopTimer(&Connection::m_writeTimer);
    closeSocket();
}

void Connection::closeSocket()
{
    if (m_socket.is_open()) {
        error_code ignored;
        m_socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
        error_code closeError;
        m_socket.close(closeError);
        if (closeError)
            g_logger.traceError("close: {}", closeError.message());
    }
}

void Connection::flushNow()
{
    // What the socket takes without waiting leaves before the shutdown; the
    // closing thread never blocks on a peer that stopped reading.
    error_code error;
    m_socket.non_blocking(true, error);
    while (!error && m_outputStream->size() > 0) {
        const size_t sent = m_socket.write_some(m_outputStream->data(), error);
        m_outputStream->consume(sent);
    }
}

int64_t Connection::getElapsedTicksSinceLastRead() const
{
    if (!m_connected)
        return -1;
    return (stdext::micros() - m_activityTime) / 1000;
}

int32_t Connection::getIp()
{
    error_code error;
    const auto endpoint = m_socket.remote_endpoint(error);
    if (error) {
        g_logger.error("Getting remote ip");
        return 0;
    }
    // Network order read in the machine's order: the first octet lands in
    // the low byte, the form that ip_to_string reads back.
    const auto bytes = endpoint.address().to_v4().to_bytes();
    int32_t ip;
    std::memcpy(&ip, bytes.data(), sizeof(ip));
    return ip;
}
