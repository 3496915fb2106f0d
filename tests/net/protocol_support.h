#pragma once

#include "connection_support.h"
#include "framing_support.h"

#include "net/gamehook.h"
#include "net/inputmessage.h"
#include "net/protocol.h"
#include "net/proxymanager.h"
#include "net/xtea.h"
#include "script/luatest.h"

#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace nettest {

const xtea::Key ProtocolKey{ 0x01234567, 0x89ABCDEF, 0x0F1E2D3C, 0x4B5A6978 };

inline std::string unread(const InputMessage& message)
{
    return std::string(reinterpret_cast<const char*>(message.data()) + message.getReadPos(),
                       static_cast<size_t>(std::max(message.getUnreadSize(), 0)));
}

inline ProxyManager::Packet packetOf(const std::string& bytes) { return std::make_shared<std::vector<uint8_t>>(bytes.begin(), bytes.end()); }

// Sessions as the protocol asked for them; callbacks are called by the test.
class FakeProxyManager : public ProxyManager
{
public:
    struct Session
    {
        uint32_t id;
        uint16_t port;
        PacketCallback onPacket;
        ErrorCallback onError;
    };

    FakeProxyManager() { setProxyManager(this); }
    ~FakeProxyManager() override { setProxyManager(nullptr); }

    bool isActive() const override { return active; }
    uint32_t createSession(uint16_t port, PacketCallback onPacket, ErrorCallback onError) override
    {
        std::lock_guard lock(mutex);
        sessions.push_back({ ++lastId, port, std::move(onPacket), std::move(onError) });
        return lastId;
    }
    void send(uint32_t sessionId, const Packet& packet) override { sent.emplace_back(sessionId, std::string(packet->begin(), packet->end())); }
    void removeSession(uint32_t sessionId) override { removed.push_back(sessionId); }

    bool active{ false };
    std::mutex mutex;
    uint32_t lastId{ 100 };
    std::vector<Session> sessions;
    std::vector<std::pair<uint32_t, std::string>> sent;
    std::vector<uint32_t> removed;
};

// Records its events as an engine protocol does; reads on after each frame.
class RecordingProtocol : public Protocol
{
public:
    std::vector<std::string> bodies;
    std::vector<int> errors;
    int connects{ 0 };
    bool sequencedAtConnect{ false };
    bool throwOnRecv{ false };

protected:
    void onConnect() override
    {
        Protocol::onConnect();
        ++connects;
        sequencedAtConnect = getFraming().isSequenced();
        recv();
    }
    void onRecv(const InputMessagePtr& message) override
    {
        Protocol::onRecv(message);
        bodies.push_back(unread(*message));
        if (throwOnRecv)
            throw std::runtime_error("parse failed");
        recv();
    }
    void onError(const boost::system::error_code& error) override
    {
        errors.push_back(error.value());
        Protocol::onError(error);
    }
};

class ProtocolTest : public LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        g_gameHook.setClientVersion(1098);
    }
    void TearDown() override
    {
        Connection::poll();
        g_gameHook.setClientVersion(0);
        g_gameHook.setWorldName("");
        LuaTest::TearDown();
    }

    static std::shared_ptr<RecordingProtocol> makeProtocol(bool checksum = false, bool xtea = false)
    {
        auto protocol = std::make_shared<RecordingProtocol>();
        protocol->setXteaKey(ProtocolKey[0], ProtocolKey[1], ProtocolKey[2], ProtocolKey[3]);
        if (checksum)
            protocol->enableChecksum();
        if (xtea)
            protocol->enableXteaEncryption();
        return protocol;
    }

    static PacketFraming& serverCipher()
    {
        static PacketFraming cipher;
        cipher.setXteaKey(ProtocolKey[0], ProtocolKey[1], ProtocolKey[2], ProtocolKey[3]);
        return cipher;
    }
};

}
