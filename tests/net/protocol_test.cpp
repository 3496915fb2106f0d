#include "protocol_support.h"

#include "net/connection.h"
#include "net/outputmessage.h"

#include <gtest/gtest.h>

#include <boost/asio/error.hpp>

#include <cerrno>
#include <string>
#include <vector>

using nettest::Deflater;
using nettest::FakeProxyManager;
using nettest::packetOf;
using nettest::Peer;
using nettest::pollUntil;
using nettest::ProtocolTest;
using nettest::RecordingProtocol;
using nettest::ServerFlags;

namespace {

struct ReceiveCase
{
    uint16_t version;
    bool checksum;
    bool xtea;
    int compression; // 0 none, 1 a deflate stream per message, 2 one stream with sync flushes
};

std::string describe(const ReceiveCase& c)
{
    return std::to_string(c.version) + (c.checksum ? " checksum" : "") + (c.xtea ? " xtea" : "") +
           (c.compression == 1 ? " deflate" : c.compression == 2 ? " stream" : "");
}

// A block frame that was not deciphered keeps its padding count and zeros.
std::string expectedBody(const std::string& payload, const ReceiveCase& c)
{
    if (c.version < 1405 || c.xtea || c.compression != 0)
        return payload;
    const size_t padding = 7 - payload.size() % 8;
    return std::string(1, static_cast<char>(padding)) + payload + std::string(padding, '\0');
}

TEST_F(ProtocolTest, FramesFromAPeerReachOnRecvInEveryForm)
{
    std::vector<ReceiveCase> cases;
    for (uint16_t version : { 1404, 1405 })
        for (bool checksum : { false, true })
            for (bool xtea : { false, true })
                for (int compression : { 0, 1, 2 }) {
                    // Compressed block frames always come enciphered: only
                    // deciphering strips their padding count.
                    if (version >= 1405 && compression && !xtea)
                        continue;
                    cases.push_back({ version, checksum, xtea, compression });
                }

    const std::vector<std::string> payloads = { "first message", std::string(3000, 'q') + "second", "x" };
    for (const ReceiveCase& c : cases) {
        SCOPED_TRACE(describe(c));
        g_gameHook.setClientVersion(c.version);
        g_gameHook.setWorldName("Aurora");
        Peer peer;
        auto protocol = makeProtocol(c.checksum, c.xtea);
        protocol->connect("127.0.0.1", peer.port());
        ASSERT_TRUE(pollUntil([&] { return protocol->connects == 1 && peer.received() == "Aurora\n"; }));
        EXPECT_TRUE(protocol->sequencedAtConnect);

        Deflater deflater(c.compression == 2);
        const ServerFlags flags{ c.checksum, true, c.xtea };
        std::string frames;
        for (size_t i = 0; i < payloads.size(); ++i) {
            const bool compressed = c.compression != 0;
            const std::string body = compressed ? deflater.compress(payloads[i], i == 2) : payloads[i];
            frames += nettest::serverFrame(body, flags, serverCipher(), static_cast<uint32_t>(i), compressed);
        }
        peer.send(frames);
        ASSERT_TRUE(pollUntil([&] { return protocol->bodies.size() == payloads.size() || !protocol->errors.empty(); }));
        ASSERT_TRUE(protocol->errors.empty()) << protocol->errors.front();
        for (size_t i = 0; i < payloads.size(); ++i)
            EXPECT_EQ(protocol->bodies[i], expectedBody(payloads[i], c)) << i;
        EXPECT_EQ(protocol->getFraming().getInflateMode(), c.compression);
        protocol->disconnect();
    }
}

TEST_F(ProtocolTest, WorldNameLineOnlyFromVersion1200)
{
    struct Case
    {
        uint16_t version;
        const char* world;
        const char* line;
        bool sequenced;
    };
    const Case cases[] = { { 1199, "Aurora", "", false }, { 1200, "Aurora", "Aurora\n", true }, { 1200, "", "\n", true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        g_gameHook.setClientVersion(c.version);
        g_gameHook.setWorldName(c.world);
        Peer peer;
        auto protocol = makeProtocol(true);
        protocol->connect("127.0.0.1", peer.port());
        ASSERT_TRUE(pollUntil([&] { return protocol->connects == 1; }));
        // A first framed message follows the line.
        auto message = std::make_shared<OutputMessage>();
        message->addU8(0x0A);
        protocol->send(message);
        ASSERT_TRUE(pollUntil([&] { return peer.received().size() == std::string(c.line).size() + 7; }));
        EXPECT_EQ(peer.received().substr(0, std::string(c.line).size()), c.line);
        EXPECT_EQ(protocol->sequencedAtConnect, c.sequenced);
        EXPECT_EQ(message->getMessageSize(), 0); // reset after sending
        protocol->disconnect();
    }
}

TEST_F(ProtocolTest, RoutesByHostText)
{
    FakeProxyManager proxies;
    std::vector<std::string> resolved;
    Connection::setResolver([&](const std::string& host, uint16_t, Connection::ResolveHandler handler) {
        resolved.push_back(host);
        handler(boost::asio::error::host_not_found, {});
    });

    auto proxied = makeProtocol();
    proxied->connect("proxy", 7171);
    EXPECT_EQ(proxied->connects, 1); // before connect returned
    ASSERT_EQ(proxies.sessions.size(), 1u);
    EXPECT_EQ(proxies.sessions[0].port, 7171);
    EXPECT_EQ(proxied->getProxySessionId(), proxies.sessions[0].id);
    EXPECT_FALSE(proxied->getConnection());
    EXPECT_TRUE(proxied->isConnected());
    EXPECT_FALSE(proxied->isConnecting());
    EXPECT_EQ(proxied->getElapsedTicksSinceLastRead(), -1);

    auto wildcard = makeProtocol();
    wildcard->connect("0.0.0.0", 7172);
    EXPECT_EQ(proxies.sessions.size(), 2u);

    auto capitals = makeProtocol();
    capitals->connect("PROXY", 7171);
    EXPECT_TRUE(capitals->getConnection());
    EXPECT_EQ(proxies.sessions.size(), 2u);
    ASSERT_TRUE(pollUntil([&] { return !capitals->errors.empty(); }));
    EXPECT_EQ(resolved, std::vector<std::string>{ "PROXY" });
    EXPECT_EQ(capitals->errors, std::vector<int>{ boost::asio::error::host_not_found });
    Connection::setResolver(nullptr);

    Peer peer;
    auto loopback = makeProtocol();
    loopback->connect("127.0.0.1", peer.port());
    EXPECT_TRUE(loopback->isConnecting());
    ASSERT_TRUE(pollUntil([&] { return loopback->connects == 1 && peer.accepted(); }));
    EXPECT_EQ(proxies.sessions.size(), 2u);
    loopback->disconnect();

    proxies.active = true;
    auto listed = makeProtocol();
    listed->connect("127.0.0.1", peer.port());
    EXPECT_EQ(listed->connects, 1);
    EXPECT_EQ(proxies.sessions.size(), 3u);
    EXPECT_FALSE(listed->getConnection());
}

TEST_F(ProtocolTest, ProxySessionCarriesFramesAndEndsOnce)
{
    FakeProxyManager proxies;
    auto protocol = makeProtocol(true);
    protocol->connect("proxy", 7171);
    ASSERT_EQ(proxies.sessions.size(), 1u);
    const auto session = proxies.sessions[0];

    auto message = std::make_shared<OutputMessage>();
    message->addBytes("hello");
    protocol->send(message);
    ASSERT_EQ(proxies.sent.size(), 1u);
    EXPECT_EQ(proxies.sent[0].first, session.id);
    EXPECT_EQ(proxies.sent[0].second.size(), 2u + 4 + 5);

    // Posted, so nothing happens before the poll.
    session.onPacket(packetOf(nettest::serverFrame("abc", { true }, serverCipher(), 0, false)));
    EXPECT_TRUE(protocol->bodies.empty());
    Connection::poll();
    EXPECT_EQ(protocol->bodies, std::vector<std::string>{ "abc" });

    session.onError(boost::asio::error::eof);
    session.onError(boost::asio::error::connection_reset);
    Connection::poll();
    EXPECT_EQ(protocol->errors, std::vector<int>{ boost::asio::error::eof });
    EXPECT_FALSE(protocol->isConnected());
    EXPECT_EQ(proxies.removed, std::vector<uint32_t>{ session.id });
    EXPECT_EQ(protocol->getProxySessionId(), session.id);

    // Later packets are dropped without a word.
    nettest::LogCapture log;
    session.onPacket(packetOf(nettest::serverFrame("late", { true }, serverCipher(), 0, false)));
    Connection::poll();
    EXPECT_EQ(protocol->bodies.size(), 1u);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(ProtocolTest, ProxyCallbacksOutliveTheProtocol)
{
    FakeProxyManager proxies;
    auto protocol = makeProtocol();
    protocol->connect("proxy", 7171);
    const auto session = proxies.sessions[0];
    session.onPacket(packetOf(nettest::serverFrame("abc", {}, serverCipher(), 0, false)));
    protocol.reset();
    EXPECT_EQ(proxies.removed.size(), 1u);
    session.onPacket(packetOf(nettest::serverFrame("abc", {}, serverCipher(), 0, false)));
    session.onError(boost::asio::error::eof);
    Connection::poll(); // the queued jobs find no protocol
}

TEST_F(ProtocolTest, ReplayedBodiesSkipTheFramingAndMustFit)
{
    auto protocol = makeProtocol(true, true);
    protocol->postReplayPacket(packetOf("\x0a\x0b"));
    protocol->postReplayPacket(packetOf(""));
    EXPECT_TRUE(protocol->bodies.empty()); // queued to the next poll
    Connection::poll();
    EXPECT_EQ(protocol->bodies, (std::vector<std::string>{ "\x0a\x0b", "" }));

    nettest::LogCapture log;
    protocol->postReplayPacket(packetOf(std::string(InputMessage::BufferSize - 7, 'x')));
    Connection::poll();
    EXPECT_TRUE(log.contains("InputMessage max buffer size reached"));
    EXPECT_EQ(protocol->errors, std::vector<int>{ ECONNABORTED });
    protocol->postReplayPacket(packetOf("late"));
    Connection::poll();
    EXPECT_EQ(protocol->bodies.size(), 2u);
}

TEST_F(ProtocolTest, AccessorsOfFreshAndDisconnectedProtocols)
{
    auto fresh = makeProtocol();
    EXPECT_FALSE(fresh->isConnected());
    EXPECT_FALSE(fresh->isConnecting());
    EXPECT_EQ(fresh->getElapsedTicksSinceLastRead(), -1);
    fresh->disconnect();
    fresh->disconnect();
    EXPECT_FALSE(fresh->getConnection());

    auto connection = std::make_shared<Connection>();
    connection->setConnected(true);
    fresh->setConnection(connection);
    EXPECT_TRUE(fresh->isConnected());
    EXPECT_EQ(fresh->getElapsedTicksSinceLastRead(connection->getLastReadTime() + 1999), 1);
    EXPECT_EQ(fresh->getElapsedTicksSinceLastRead(connection->getLastReadTime() + 2000), 2);
    fresh->disconnect();
    EXPECT_FALSE(connection->isConnected());
    EXPECT_FALSE(fresh->getConnection());

    FakeProxyManager proxies;
    auto proxied = makeProtocol();
    proxied->connect("proxy", 1);
    proxied->disconnect();
    proxied->disconnect();
    EXPECT_FALSE(proxied->isConnected());
    EXPECT_EQ(proxied->getProxySessionId(), proxies.lastId);
    proxied->recv(); // nothing to read on a session
}

TEST_F(ProtocolTest, SetMaxActiveProxiesKeepsAtLeastOne)
{
    FakeProxyManager proxies;
    EXPECT_EQ(proxies.getMaxActiveProxies(), 2);
    for (auto [given, stored] : { std::pair{ 3, 3 }, std::pair{ 0, 1 }, std::pair{ -5, 1 } }) {
        proxies.setMaxActiveProxies(given);
        EXPECT_EQ(proxies.getMaxActiveProxies(), stored) << given;
    }
}

struct BadFrame
{
    const char* name;
    uint16_t version;
    ServerFlags flags;
    std::string frame;
    const char* line;
};

std::string bytes(std::initializer_list<int> values)
{
    std::string text;
    for (int value : values)
        text.push_back(static_cast<char>(value));
    return text;
}

std::vector<BadFrame> badFrames(PacketFraming& cipher)
{
    std::string bomb;
    {
        Deflater deflater(false);
        bomb = deflater.compress(std::string(1 << 20, 'a'));
    }
    std::string innerTooLong = bytes({ 0xE7, 0x03, 'a', 'b', 'c', 'd', 'e', 'f' });
    xtea::encrypt(reinterpret_cast<uint8_t*>(innerTooLong.data()), 8, nettest::ProtocolKey);
    std::string paddingTooLarge = bytes({ 9, 'a', 'b', 'c', 'd', 'e', 'f', 'g' });
    xtea::encrypt(reinterpret_cast<uint8_t*>(paddingTooLarge.data()), 8, nettest::ProtocolKey);
    return {
        { "size 0", 1098, {}, bytes({ 0, 0 }), "invalid packet size = 0" },
        { "block count 8192", 1405, { true }, bytes({ 0, 0x20 }), "invalid packet size = 65540" },
        { "short body with checksum", 1098, { true }, bytes({ 3, 0, 1, 2, 3 }), "InputMessage eof reached" },
        { "classic 65535 with 8 header bytes", 1098, { true, false, true }, bytes({ 0xFF, 0xFF }) + std::string(65535, '\0'),
          "InputMessage max buffer size reached" },
        { "ciphered size not a multiple of 8", 1098, { false, false, true }, bytes({ 5, 0, 1, 2, 3, 4, 5 }), "invalid encrypted network message" },
        { "inner length too large", 1098, { false, false, true }, bytes({ 8, 0 }) + innerTooLong, "invalid decrypted network message" },
        { "padding count too large", 1405, { true, true, true }, bytes({ 1, 0, 0, 0, 0, 0 }) + paddingTooLarge,
          "invalid decrypted network message" },
        { "corrupt deflate", 1200, { true, true }, nettest::serverFrame(bytes({ 0xFF, 0xFF, 0xFF, 0x01 }), { true, true }, cipher, 0, true),
          "failed to decompress message - " },
        { "inflation bomb", 1200, { true, true }, nettest::serverFrame(bomb, { true, true }, cipher, 0, true), "failed to decompress message - " },
        { "wrong checksum", 1098, { true }, bytes({ 5, 0, 1, 2, 3, 4, 'x' }), "got a network message with invalid checksum" },
    };
}

TEST_F(ProtocolTest, RefusedFrameRaisesOneProtocolErrorAndDisconnects)
{
    for (const BadFrame& c : badFrames(serverCipher())) {
        SCOPED_TRACE(c.name);
        g_gameHook.setClientVersion(c.version);
        Peer peer;
        auto protocol = makeProtocol(c.flags.checksum, c.flags.xtea);
        protocol->connect("127.0.0.1", peer.port());
        ASSERT_TRUE(pollUntil([&] { return protocol->connects == 1 && peer.accepted(); }));
        nettest::LogCapture log;
        // A sound frame in the same segment is never delivered after it.
        peer.send(c.frame + nettest::serverFrame("after", c.flags, serverCipher(), 1, false));
        ASSERT_TRUE(pollUntil([&] { return !protocol->errors.empty() && peer.closedByClient(); }));
        EXPECT_TRUE(protocol->bodies.empty());
        EXPECT_EQ(protocol->errors, std::vector<int>{ EPROTO });
        EXPECT_TRUE(log.contains(c.line));
        EXPECT_FALSE(protocol->isConnected());
        EXPECT_FALSE(protocol->getConnection());
    }
}

TEST_F(ProtocolTest, FailingHandlerIsLoggedAndEndsOnlyItsProtocol)
{
    FakeProxyManager proxies;
    auto failing = makeProtocol();
    auto healthy = makeProtocol();
    failing->throwOnRecv = true;
    failing->connect("proxy", 1);
    healthy->connect("proxy", 2);
    nettest::LogCapture log;
    const std::string frame = nettest::serverFrame("abc", {}, serverCipher(), 0, false);
    proxies.sessions[0].onPacket(packetOf(frame));
    proxies.sessions[1].onPacket(packetOf(frame));
    Connection::poll();
    EXPECT_TRUE(log.contains("parse failed"));
    EXPECT_EQ(failing->errors, std::vector<int>{ ECONNABORTED });
    EXPECT_FALSE(failing->isConnected());
    EXPECT_EQ(healthy->bodies, std::vector<std::string>{ "abc" });
    EXPECT_TRUE(healthy->isConnected());
}

TEST_F(ProtocolTest, ShortProxyPacketsAreOnlyDropped)
{
    FakeProxyManager proxies;
    auto protocol = makeProtocol();
    protocol->connect("proxy", 1);
    for (const std::string& packet : { std::string(), std::string("\x01", 1) }) {
        nettest::LogCapture log;
        proxies.sessions[0].onPacket(packetOf(packet));
        Connection::poll();
        EXPECT_TRUE(log.contains("shorter than its size field")) << packet.size();
    }
    EXPECT_TRUE(protocol->errors.empty());
    EXPECT_TRUE(protocol->isConnected());

    // A refused proxied frame ends the session like a direct one.
    proxies.sessions[0].onPacket(packetOf(bytes({ 3, 0, 1 })));
    Connection::poll();
    protocol->enableChecksum();
    proxies.sessions[0].onPacket(packetOf(bytes({ 3, 0, 1, 2, 3 })));
    Connection::poll();
    EXPECT_EQ(protocol->bodies, std::vector<std::string>{ bytes({ 1 }) });
    EXPECT_EQ(protocol->errors, std::vector<int>{ EPROTO });
    EXPECT_EQ(proxies.removed.size(), 1u);
}

}

namespace {

TEST_F(ProtocolTest, ReusedProtocolConnectsAgainAfterDisconnectOrError)
{
    Peer first;
    Peer second;
    Peer third;
    auto protocol = makeProtocol();
    protocol->connect("127.0.0.1", first.port());
    ASSERT_TRUE(pollUntil([&] { return protocol->connects == 1 && first.accepted(); }));
    protocol->disconnect();
    protocol->connect("127.0.0.1", second.port());
    ASSERT_TRUE(pollUntil([&] { return protocol->connects == 2 && second.accepted(); }));
    EXPECT_TRUE(protocol->isConnected());

    // An error ends the session through disconnect as well.
    second.close();
    ASSERT_TRUE(pollUntil([&] { return !protocol->errors.empty(); }));
    EXPECT_FALSE(protocol->isConnected());
    protocol->connect("127.0.0.1", third.port());
    ASSERT_TRUE(pollUntil([&] { return protocol->connects == 3 && third.accepted(); }));
    EXPECT_TRUE(protocol->isConnected());
    EXPECT_EQ(protocol->errors.size(), 1u);
    protocol->disconnect();
}

TEST_F(ProtocolTest, DirectConnectAfterProxySessionUsesTheConnection)
{
    FakeProxyManager proxies;
    Peer peer;
    auto protocol = makeProtocol();
    protocol->connect("proxy", 7171);
    const uint32_t sessionId = proxies.sessions[0].id;
    protocol->connect("127.0.0.1", peer.port());
    EXPECT_EQ(proxies.removed, std::vector<uint32_t>{ sessionId });
    EXPECT_EQ(protocol->getProxySessionId(), 0u);
    EXPECT_FALSE(protocol->isConnected());
    EXPECT_TRUE(protocol->isConnecting());
    ASSERT_TRUE(pollUntil([&] { return protocol->connects == 2 && peer.accepted(); }));
    EXPECT_TRUE(protocol->isConnected());

    auto message = std::make_shared<OutputMessage>();
    message->addU8(0x0A);
    protocol->send(message);
    ASSERT_TRUE(pollUntil([&] { return !peer.received().empty(); }));
    EXPECT_TRUE(proxies.sent.empty());

    peer.close();
    ASSERT_TRUE(pollUntil([&] { return !protocol->isConnected(); }));
    EXPECT_EQ(protocol->errors.size(), 1u);
}

TEST_F(ProtocolTest, LateEventsOfAnEndedProxySessionReachNothing)
{
    FakeProxyManager proxies;
    auto protocol = makeProtocol();
    protocol->connect("proxy", 7171);
    const auto old = proxies.sessions[0];
    const std::string frame = nettest::serverFrame("abc", {}, serverCipher(), 0, false);
    // Queued before the disconnect, run after the next connect.
    old.onError(boost::asio::error::eof);
    old.onPacket(packetOf(frame));
    protocol->disconnect();
    protocol->connect("proxy", 7171);
    ASSERT_EQ(proxies.sessions.size(), 2u);
    old.onPacket(packetOf(frame));
    old.onError(boost::asio::error::connection_reset);
    Connection::poll();
    EXPECT_TRUE(protocol->errors.empty());
    EXPECT_TRUE(protocol->bodies.empty());
    EXPECT_TRUE(protocol->isConnected());
    EXPECT_EQ(protocol->getProxySessionId(), proxies.sessions[1].id);

    proxies.sessions[1].onPacket(packetOf(frame));
    Connection::poll();
    EXPECT_EQ(protocol->bodies, std::vector<std::string>{ "abc" });
    EXPECT_EQ(protocol->connects, 2);
}

}
