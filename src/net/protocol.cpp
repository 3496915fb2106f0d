#include "net/protocol.h"

#include "app/core/clock.h"
#include "app/core/logger.h"
#include "app/stdext/exception.h"
#include "net/connection.h"
#include "net/gamehook.h"
#include "net/inputmessage.h"
#include "net/outputmessage.h"
#include "net/proxymanager.h"
#include "net/scriptevent.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <optional>

namespace asio = boost::asio;
using boost::system::error_code;

namespace {

// A refused frame reaches scripts as a protocol error with its system text.
error_code protocolError() { return { EPROTO, boost::system::system_category() }; }

constexpr uint32_t MaxFrameBody = 65535;

}

Protocol::Protocol() :
    m_disconnected(std::make_shared<std::atomic<bool>>(false)),
    m_inputMessage(std::make_shared<InputMessage>())
{
}

Protocol::~Protocol() { disconnect(); }

ProtocolPtr Protocol::self() { return std::static_pointer_cast<Protocol>(shared_from_this()); }

std::weak_ptr<Protocol> Protocol::weakSelf() { return std::static_pointer_cast<Protocol>(weak_from_this().lock()); }

void Protocol::beginSession()
{
    // The abandoned session must not report into this protocol any more:
    // its callbacks keep the old flag, which stays set.
    disconnect();
    m_disconnected = std::make_shared<std::atomic<bool>>(false);
    m_proxySessionId = 0;
}

void Protocol::connect(std::string_view host, uint16_t port)
{
    ProxyManager* proxies = getProxyManager();
    if (host == "proxy" || host == "0.0.0.0" || (host == "127.0.0.1" && proxies && proxies->isActive())) {
        connectThroughProxy(port);
        return;
    }

    beginSession();
    m_connection = std::make_shared<Connection>();
    const std::weak_ptr<Protocol> weak = weakSelf();
    const auto disconnected = m_disconnected;
    m_connection->setErrorCallback([weak, disconnected](const error_code& error) {
        if (disconnected->load())
            return;
        if (auto protocol = weak.lock())
            protocol->guarded([&] { protocol->onError(error); });
    });
    m_connection->connect(std::string(host), port, [weak, disconnected] {
        auto protocol = weak.lock();
        if (protocol && !disconnected->load())
            protocol->guarded([&] { protocol->onConnect(); });
    });
}

void Protocol::connectThroughProxy(uint16_t port)
{
    beginSession();
    ProxyManager* proxies = getProxyManager();
    if (!proxies) {
        postError(asio::error::network_unreachable);
        return;
    }

    // Both callbacks run on the proxy thread. They lock the protocol only
    // inside the network context, so it is never released on that thread.
    const std::weak_ptr<Protocol> weak = weakSelf();
    const auto disconnected = m_disconnected;
    m_proxySessionId = proxies->createSession(
        port,
        [weak, disconnected](const Packet& packet) {
            if (disconnected->load() || weak.expired())
                return;
            asio::dispatch(Connection::getContext(), [weak, disconnected, packet] {
                if (disconnected->load())
                    return;
                if (auto protocol = weak.lock())
                    protocol->onProxyPacket(packet);
            });
        },
        [weak, disconnected](const error_code& error) {
            if (disconnected->load() || weak.expired())
                return;
            asio::post(Connection::getContext(), [weak, disconnected, error] {
                if (disconnected->load())
                    return;
                if (auto protocol = weak.lock())
                    protocol->guarded([&] { protocol->raiseErrorOnce(error); });
            });
        });
    onConnect();
}

void Protocol::disconnect()
{
    m_disconnected->store(true);
    if (m_player) {
        // The player's callbacks may hold the last owners of this protocol.
        const auto keepAlive = weak_from_this().lock();
        m_player->stop();
        m_player.reset();
    }
    if (m_proxySessionId != 0) {
        // The id stays: the session is gone, the protocol still names it.
        if (ProxyManager* proxies = getProxyManager())
            proxies->removeSession(m_proxySessionId);
    } else if (m_connection) {
        m_connection->close();
        m_connection.reset();
    }
}

bool Protocol::isConnected() const
{
    if (m_proxySessionId != 0)
        return !isDisconnected();
    return m_connection && m_connection->isConnected();
}

bool Protocol::isConnecting() const
{
    if (m_proxySessionId != 0)
        return false;
    return m_connection && m_connection->isConnecting();
}

int64_t Protocol::getElapsedTicksSinceLastRead() const { return getElapsedTicksSinceLastRead(stdext::micros()); }

int64_t Protocol::getElapsedTicksSinceLastRead(int64_t nowMicros) const
{
    if (!m_connection || !m_connection->isConnected())
        return -1;
    return (nowMicros - m_connection->getLastReadTime()) / 1000;
}

void Protocol::send(const OutputMessagePtr& message, bool raw)
{
    // Nothing to send (a script passed nil): nothing happens.
    if (!message)
        return;
    if (m_player) {
        m_player->onSentMessage(*message);
        return;
    }
    if (m_recorder)
        m_recorder->recordSent(*message, raw);
    if (raw)
        message->requireConsistentLayout();
    else
        m_framing.frame(*message);
    beforeSend();

    if (m_proxySessionId != 0) {
        const uint8_t* bytes = message->getHeaderBuffer();
        auto packet = std::make_shared<std::vector<uint8_t>>(bytes, bytes + message->getSize());
        if (ProxyManager* proxies = getProxyManager())
            proxies->send(m_proxySessionId, packet);
    } else if (m_connection) {
        m_connection->write(message->getHeaderBuffer(), message->getSize());
    }
    message->reset();
}

void Protocol::recv()
{
    if (m_proxySessionId != 0)
        return;
    m_framing.prepareReceive(*m_inputMessage);
    if (!m_connection)
        return;
    // The pending read keeps the protocol alive.
    m_connection->read(2, [protocol = self()](uint8_t* bytes, uint16_t size) {
        protocol->guarded([&] { protocol->internalRecvHeader(bytes, size); });
    });
}

void Protocol::internalRecvHeader(const uint8_t* bytes, uint16_t size)
{
    if (size < 2 || !isConnected())
        return;
    const int32_t length = m_framing.receiveHeader(*m_inputMessage, bytes);
    if (length < 0) {
        fail(protocolError());
        return;
    }
    m_connection->read(static_cast<uint16_t>(length), [protocol = self()](uint8_t* body, uint16_t bodySize) {
        protocol->guarded([&] { protocol->internalRecvData(body, bodySize); });
    });
}

void Protocol::internalRecvData(const uint8_t* bytes, uint16_t size)
{
    if (!isConnected()) {
        g_logger.traceError("received data while disconnected");
        return;
    }
    if (!m_framing.receiveBody(*m_inputMessage, bytes, size)) {
        fail(protocolError());
        return;
    }
    if (m_recorder)
        m_recorder->recordReceived(*m_inputMessage);
    onRecv(m_inputMessage);
}

void Protocol::onProxyPacket(const Packet& packet)
{
    if (isDisconnected())
        return;
    const size_t length = packet ? packet->size() : 0;
    if (length < 2) {
        g_logger.traceError("proxy packet of {} bytes is shorter than its size field, dropped", length);
        return;
    }
    guarded([&] {
        if (length - 2 > MaxFrameBody) {
            g_logger.error("invalid packet size = {}", length - 2);
            fail(protocolError());
            return;
        }
        m_framing.prepareReceive(*m_inputMessage);
        // The size field is stepped over, not compared with the length.
        m_inputMessage->appendBytes(packet->data(), 2);
        m_inputMessage->getU16();
        internalRecvData(packet->data() + 2, static_cast<uint16_t>(length - 2));
    });
}

void Protocol::playRecord(const PacketPlayerPtr& player)
{
    beginSession();
    m_player = player;
    const ProtocolPtr protocol = self();
    const auto disconnected = m_disconnected;
    player->start(
        [protocol, disconnected](const Packet& packet) {
            if (!disconnected->load())
                protocol->postReplayPacket(packet);
        },
        [protocol, disconnected](const error_code& error) {
            if (!disconnected->load())
                protocol->postError(error);
        });
    onConnect();
}

void Protocol::postReplayPacket(const Packet& packet)
{
    if (isDisconnected() || !packet)
        return;
    asio::dispatch(Connection::getContext(), [protocol = self(), disconnected = m_disconnected, packet] {
        if (disconnected->load())
            return;
        protocol->guarded([&] { protocol->receiveReplayed(*packet); });
    });
}

void Protocol::receiveReplayed(const std::vector<uint8_t>& body)
{
    if (isDisconnected())
        return;
    m_inputMessage->reset();
    m_inputMessage->reserveHeader(0);
    InputMessage::requireCapacity(static_cast<uint32_t>(std::min<size_t>(body.size(), InputMessage::BufferSize + 1)));
    if (!body.empty())
        m_inputMessage->appendBytes(body.data(), static_cast<uint32_t>(body.size()));
    onRecv(m_inputMessage);
}

void Protocol::postError(const error_code& error)
{
    if (isDisconnected())
        return;
    // Queued for this session only: a later connect must not receive it.
    asio::post(Connection::getContext(), [protocol = self(), disconnected = m_disconnected, error] {
        if (disconnected->load())
            return;
        protocol->guarded([&] { protocol->raiseErrorOnce(error); });
    });
}

void Protocol::raiseErrorOnce(const error_code& error)
{
    if (isDisconnected())
        return;
    m_disconnected->store(true);
    onError(error);
}

void Protocol::fail(const error_code& error) { onError(error); }

template<typename F>
void Protocol::guarded(F&& body)
{
    try {
        body();
        return;
    } catch (const std::exception& e) {
        g_logger.traceError("protocol handler failed: {}", e.what());
    } catch (...) {
        g_logger.traceError("protocol handler failed: unknown exception");
    }
    // One report even when onError itself was what failed.
    if (!isDisconnected()) {
        try {
            fail(asio::error::connection_aborted);
        } catch (const std::exception& e) {
            g_logger.traceError("protocol error handler failed: {}", e.what());
        } catch (...) {
            g_logger.traceError("protocol error handler failed: unknown exception");
        }
    }
    disconnect();
}

void Protocol::onConnect()
{
    if (g_gameHook.getClientVersion() >= 1200) {
        auto message = std::make_shared<OutputMessage>();
        message->addBytes(g_gameHook.getWorldName());
        message->addU8('\n');
        send(message, true);
        m_framing.enableSequencedPackets();
    }
    raiseScriptEvent(*this, "onConnect");
}

void Protocol::onRecv(const InputMessagePtr& message) { raiseScriptEvent(*this, "onRecv", message); }

void Protocol::onError(const error_code& error)
{
    raiseScriptEvent(*this, "onError", error.message(), error.value());
    disconnect();
}
