#include "connection_support.h"

#include "app/core/logger.h"
#include "net/connection.h"

#include <gtest/gtest.h>

#include <boost/asio/error.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace nettest;
using namespace std::chrono_literals;
using boost::system::error_code;

namespace {

class ConnectionTest : public ::testing::Test
{
protected:
    void TearDown() override { Connection::setResolver(nullptr); }

    // A connection to the peer with every error recorded.
    ConnectionPtr connectTo(Peer& peer)
    {
        auto connection = std::make_shared<Connection>();
        connection->setErrorCallback([this](const error_code& error) { errors.push_back(error); });
        connection->connect("127.0.0.1", peer.port(), [this] { ++connects; });
        EXPECT_TRUE(pollUntil([&] { return connection->isConnected() && !connection->isConnecting() && peer.accepted(); }));
        return connection;
    }

    std::vector<error_code> errors;
    int connects = 0;
};

TEST_F(ConnectionTest, ConnectReportsBothFlagsThenOnlyConnected)
{
    Peer peer;
    auto connection = std::make_shared<Connection>();
    std::optional<std::pair<bool, bool>> flagsInCallback;
    connection->connect("127.0.0.1", peer.port(), [&] { flagsInCallback = { connection->isConnected(), connection->isConnecting() }; });
    EXPECT_TRUE(connection->isConnecting());
    // Not connected yet: dropped, never sent.
    connection->write(reinterpret_cast<const uint8_t*>("early"), 5);
    ASSERT_TRUE(pollUntil([&] { return flagsInCallback.has_value() && peer.accepted(); }));
    EXPECT_EQ(*flagsInCallback, std::make_pair(true, true));
    EXPECT_TRUE(connection->isConnected());
    EXPECT_FALSE(connection->isConnecting());
    EXPECT_EQ(connection->getIp(), 0x0100007F);
    EXPECT_GE(connection->getElapsedTicksSinceLastRead(), 0);

    connection->write(reinterpret_cast<const uint8_t*>("late"), 4);
    ASSERT_TRUE(pollUntil([&] { return peer.received().size() >= 4; }));
    EXPECT_EQ(peer.received(), "late");
}

TEST_F(ConnectionTest, NeverConnectedAnswersNothing)
{
    LogCapture log;
    auto connection = std::make_shared<Connection>();
    EXPECT_EQ(connection->getIp(), 0);
    EXPECT_TRUE(log.contains("Getting remote ip"));
    EXPECT_EQ(connection->getElapsedTicksSinceLastRead(), -1);
}

TEST_F(ConnectionTest, WritesOfOneStepLeaveInOneFlushInCallOrder)
{
    Peer peer;
    auto connection = connectTo(peer);
    Connection::terminate(); // empties the buffer pool
    for (const char* part : { "one,", "two,", "three" })
        connection->write(reinterpret_cast<const uint8_t*>(part), std::strlen(part));
    EXPECT_EQ(peer.received(), "");
    ASSERT_TRUE(pollUntil([&] { return peer.received().size() >= 13 && Connection::getOutputPoolSize() == 1; }));
    EXPECT_EQ(peer.received(), "one,two,three");
    // One buffer came back to the pool: the three writes shared one flush.
    EXPECT_EQ(Connection::getOutputPoolSize(), 1u);
}

TEST_F(ConnectionTest, LargeFlushThenASecondArriveInOrder)
{
    Peer peer;
    auto connection = connectTo(peer);
    std::string big(1 << 20, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>('a' + i % 26);
    connection->write(reinterpret_cast<const uint8_t*>(big.data()), big.size());
    Connection::poll(); // the first flush starts
    connection->write(reinterpret_cast<const uint8_t*>("TAIL"), 4);
    ASSERT_TRUE(pollUntil([&] { return peer.received().size() >= big.size() + 4; }));
    EXPECT_TRUE(peer.received() == big + "TAIL");
    EXPECT_TRUE(errors.empty());
}

TEST_F(ConnectionTest, ReadsDeliverExactCounts)
{
    Peer peer;
    auto connection = connectTo(peer);

    std::optional<int> emptyRead;
    connection->read(0, [&](uint8_t*, uint16_t size) { emptyRead = size; });
    EXPECT_FALSE(emptyRead.has_value()); // completes from the context, not inside read
    ASSERT_TRUE(pollUntil([&] { return emptyRead.has_value(); }));
    EXPECT_EQ(*emptyRead, 0);

    std::vector<std::string> blocks;
    std::function<void()> next = [&] {
        const uint16_t count = blocks.empty() ? 5 : 6;
        connection->read(count, [&](uint8_t* data, uint16_t size) {
            blocks.emplace_back(reinterpret_cast<char*>(data), size);
            if (blocks.size() < 2)
                next();
        });
    };
    next();
    for (const char* fragment : { "he", "llo w", "or", "ld" }) {
        peer.send(fragment);
        pollFor(5ms);
    }
    ASSERT_TRUE(pollUntil([&] { return blocks.size() == 2; }));
    EXPECT_EQ(blocks, (std::vector<std::string>{ "hello", " world" }));
    EXPECT_TRUE(errors.empty());
}

TEST_F(ConnectionTest, ReadUntilAndReadSome)
{
    Peer peer;
    auto connection = connectTo(peer);
    std::vector<std::string> lines;
    connection->readUntil("\n", [&](uint8_t* data, uint16_t size) {
        lines.emplace_back(reinterpret_cast<char*>(data), size);
        connection->readUntil("\n", [&](uint8_t* more, uint16_t moreSize) { lines.emplace_back(reinterpret_cast<char*>(more), moreSize); });
    });
    peer.send("first\nsecond\n");
    ASSERT_TRUE(pollUntil([&] { return lines.size() == 2; }));
    EXPECT_EQ(lines, (std::vector<std::string>{ "first\n", "second\n" }));

    size_t someSize = 0;
    connection->readSome([&](uint8_t*, uint16_t size) { someSize = size; });
    peer.send(std::string(100000, 'x'));
    ASSERT_TRUE(pollUntil([&] { return someSize > 0; }));
    EXPECT_LE(someSize, Connection::MaxReadSome);
}

TEST_F(ConnectionTest, BytesThatArriveTogetherServeTheReadsInTurn)
{
    Peer peer;
    auto connection = connectTo(peer);
    std::vector<std::string> parts;
    auto record = [&](uint8_t* data, uint16_t size) { parts.emplace_back(reinterpret_cast<char*>(data), size); };
    connection->read(3, [&](uint8_t* data, uint16_t size) {
        record(data, size);
        connection->read(2, [&](uint8_t* more, uint16_t moreSize) {
            record(more, moreSize);
            connection->readUntil("\r\n", [&](uint8_t* line, uint16_t lineSize) {
                record(line, lineSize);
                connection->readSome(record);
            });
        });
    });
    peer.send("abcdefgh\r\nrest");
    ASSERT_TRUE(pollUntil([&] { return parts.size() == 4; }));
    EXPECT_EQ(parts, (std::vector<std::string>{ "abc", "de", "fgh\r\n", "rest" }));

    // Bytes already read ahead are still handed over from the context.
    peer.send("xyz");
    connection->read(1, record);
    ASSERT_TRUE(pollUntil([&] { return parts.size() == 5; }));
    connection->read(2, record);
    EXPECT_EQ(parts.size(), 5u);
    ASSERT_TRUE(pollUntil([&] { return parts.size() == 6; }));
    EXPECT_EQ(parts[4] + parts[5], "xyz");
    EXPECT_TRUE(errors.empty());
}

TEST_F(ConnectionTest, ReadsStartedFromTheirCallbacksDoNotNest)
{
    Peer peer;
    auto connection = connectTo(peer);
    constexpr int Reads = 100000;
    int done = 0;
    int depth = 0;
    int deepest = 0;
    std::function<void()> next = [&] {
        connection->read(1, [&](uint8_t*, uint16_t) {
            deepest = std::max(deepest, ++depth);
            if (++done < Reads)
                next();
            --depth;
        });
    };
    next();
    peer.send(std::string(Reads, 'n'));
    ASSERT_TRUE(pollUntil([&] { return done == Reads; }));
    EXPECT_EQ(deepest, 1);
    EXPECT_TRUE(errors.empty());
}

TEST_F(ConnectionTest, LineLongerThanTheCountFieldFailsTheConnection)
{
    Peer peer;
    auto connection = connectTo(peer);
    bool called = false;
    connection->readUntil("\n", [&](uint8_t*, uint16_t) { called = true; });
    peer.send(std::string(70000, 'x') + "\n");
    ASSERT_TRUE(pollUntil([&] { return !errors.empty(); }));
    EXPECT_FALSE(called);
    EXPECT_EQ(errors[0], boost::asio::error::message_size);
    EXPECT_FALSE(connection->isConnected());
}

TEST_F(ConnectionTest, ReadTimeoutFailsOnceAndDropsLaterOutput)
{
    Peer peer;
    auto connection = std::make_shared<Connection>();
    connection->setTimeout(200ms);
    connection->setErrorCallback([&](const error_code& error) {
        errors.push_back(error);
        // Still connected inside the callback; the close drops this.
        EXPECT_TRUE(connection->isConnected());
        connection->write(reinterpret_cast<const uint8_t*>("late"), 4);
    });
    connection->connect("127.0.0.1", peer.port(), [] {});
    ASSERT_TRUE(pollUntil([&] { return connection->isConnected() && peer.accepted(); }));
    bool delivered = false;
    connection->read(10, [&](uint8_t*, uint16_t) { delivered = true; });
    peer.send("part"); // a part of the block does not stop the clock
    ASSERT_TRUE(pollUntil([&] { return !errors.empty(); }));
    pollFor(400ms);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].value(), ETIMEDOUT);
    EXPECT_FALSE(delivered);
    EXPECT_FALSE(connection->isConnected());
    EXPECT_FALSE(connection->isConnecting());
    ASSERT_TRUE(pollUntil([&] { return peer.closedByClient(); }));
    EXPECT_EQ(peer.received(), "");
}

TEST_F(ConnectionTest, EachReadGetsItsOwnTimeout)
{
    Peer peer;
    auto connection = connectTo(peer);
    // Slower builds get the same proportions with more room.
    const auto timeout = testwait::scaled(300ms);
    connection->setTimeout(timeout);
    std::optional<std::chrono::steady_clock::time_point> secondStarted;
    connection->read(2, [&](uint8_t*, uint16_t) {
        secondStarted = std::chrono::steady_clock::now();
        connection->read(2, [](uint8_t*, uint16_t) {});
    });
    pollFor(timeout * 2 / 3);
    peer.send("ab");
    ASSERT_TRUE(pollUntil([&] { return !errors.empty(); }));
    ASSERT_TRUE(secondStarted.has_value());
    // Counted from the second read, not from the first one.
    EXPECT_GE(std::chrono::steady_clock::now() - *secondStarted, timeout - 20ms);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].value(), ETIMEDOUT);

    // A connection dropped between reads is not kept open by its timer.
    Peer other;
    auto idle = connectTo(other);
    bool read = false;
    idle->read(1, [&](uint8_t*, uint16_t) { read = true; });
    other.send("x");
    ASSERT_TRUE(pollUntil([&] { return read; }));
    std::weak_ptr<Connection> weak = idle;
    idle.reset();
    pollFor(20ms);
    EXPECT_TRUE(weak.expired());
}

TEST_F(ConnectionTest, PeerEndings)
{
    struct Case
    {
        const char* name;
        bool reset;
        int expected;
        bool line;
    };
    for (const Case& c : { Case{ "reset", true, ECONNRESET, true }, Case{ "clean close", false, 0, false } }) {
        SCOPED_TRACE(c.name);
        errors.clear();
        LogCapture log;
        Peer peer;
        auto connection = connectTo(peer);
        std::vector<std::string> order;
        connection->setErrorCallback([&](const error_code& error) {
            errors.push_back(error);
            order.push_back(log.contains("[net] peer closed the connection (") ? "line" : "no line");
            order.push_back(connection->isConnected() ? "connected" : "idle");
        });
        connection->read(4, [](uint8_t*, uint16_t) {});
        if (c.reset)
            peer.reset();
        else
            peer.close();
        ASSERT_TRUE(pollUntil([&] { return !errors.empty(); }));
        if (c.reset)
            EXPECT_EQ(errors[0].value(), c.expected);
        else
            EXPECT_EQ(errors[0], boost::asio::error::eof);
        EXPECT_EQ(order, (std::vector<std::string>{ c.line ? "line" : "no line", "connected" }));
        EXPECT_EQ(log.contains("treated as a disconnect"), c.line);
        EXPECT_FALSE(connection->isConnected());
    }
}

TEST_F(ConnectionTest, CloseFlushesBufferedOutputAndIsANoOpWhenIdle)
{
    Peer peer;
    auto connection = connectTo(peer);
    connection->write(reinterpret_cast<const uint8_t*>("bye"), 3);
    connection->close();
    ASSERT_TRUE(pollUntil([&] { return peer.closedByClient(); }));
    EXPECT_EQ(peer.received(), "bye");

    // Idle: the close keeps the callbacks, so the next attempt still reports.
    auto idle = std::make_shared<Connection>();
    idle->setErrorCallback([this](const error_code& error) { errors.push_back(error); });
    idle->close();
    EXPECT_FALSE(idle->isConnected());
    Connection::setResolver([](const std::string&, uint16_t, Connection::ResolveHandler handler) {
        handler(boost::asio::error::host_not_found, {});
    });
    idle->connect("nowhere", 1, [] {});
    ASSERT_TRUE(pollUntil([&] { return !errors.empty(); }));
    EXPECT_EQ(errors[0], boost::asio::error::host_not_found);
}

// A peer that reads nothing, and a connection with small buffers on both
// sides that closes while a large write is still in flight, a tail
// buffered behind it.
class StalledCloseTest : public ConnectionTest
{
protected:
    void closeDuringLargeWrite(const std::string& big, std::chrono::milliseconds timeout = std::chrono::seconds(30))
    {
        acceptor.set_option(asio::socket_base::receive_buffer_size(64 << 10));
        bool accepted = false;
        acceptor.async_accept(peer, [&](const error_code& error) { accepted = !error; });
        auto connection = std::make_shared<Connection>();
        connection->setTimeout(timeout);
        connection->setErrorCallback([this](const error_code& error) { errors.push_back(error); });
        connection->connect("127.0.0.1", acceptor.local_endpoint().port(), [this] { ++connects; });
        ASSERT_TRUE(pollUntil([&] { return connection->isConnected() && accepted; }));
        connection->getSocket().set_option(asio::socket_base::send_buffer_size(64 << 10));

        connection->write(reinterpret_cast<const uint8_t*>(big.data()), big.size());
        Connection::poll(); // the large write starts and stalls
        connection->write(reinterpret_cast<const uint8_t*>("TAIL"), 4);
        connection->close();
        EXPECT_FALSE(connection->isConnected());
        closed = connection;
    }

    tcp::acceptor acceptor{ Connection::getContext(), tcp::endpoint(asio::ip::address_v4::loopback(), 0) };
    tcp::socket peer{ Connection::getContext() };
    std::weak_ptr<Connection> closed;
};

TEST_F(StalledCloseTest, TheWriteAndTheBufferedBytesLeaveInOrderBeforeTheSocketCloses)
{
    std::string big(8 << 20, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>('a' + i % 26);
    ASSERT_NO_FATAL_FAILURE(closeDuringLargeWrite(big));

    std::string received;
    bool ended = false;
    std::vector<char> chunk(1 << 16);
    std::function<void()> readMore = [&] {
        peer.async_read_some(asio::buffer(chunk), [&](const error_code& error, size_t size) {
            received.append(chunk.data(), size);
            if (error) {
                ended = true;
                return;
            }
            readMore();
        });
    };
    readMore();
    ASSERT_TRUE(pollUntil([&] { return ended; }, 30s));
    EXPECT_EQ(received.size(), big.size() + 4);
    EXPECT_TRUE(received == big + "TAIL");
    EXPECT_TRUE(errors.empty());
}

TEST_F(StalledCloseTest, APeerThatNeverReadsEndsItAtTheWriteTimeout)
{
    ASSERT_NO_FATAL_FAILURE(closeDuringLargeWrite(std::string(8 << 20, 'x'), 200ms));
    EXPECT_FALSE(closed.expired()); // the write in flight keeps what it needs
    EXPECT_TRUE(pollUntil([&] { return closed.expired(); }));
}

TEST_F(ConnectionTest, FailedAttemptsReportOnceThenStayIdle)
{
    uint16_t closedPort;
    {
        tcp::acceptor probe(Connection::getContext(), tcp::endpoint(asio::ip::address_v4::loopback(), 0));
        closedPort = probe.local_endpoint().port();
    }
    Peer silent;
    struct Case
    {
        const char* name;
        std::string host;
        uint16_t port;
        int expected;
    };
    const Case cases[] = {
        { "unresolvable host", "no.such.host", 7, boost::asio::error::host_not_found },
        { "refused port", "127.0.0.1", closedPort, ECONNREFUSED },
        { "silent peer", "127.0.0.1", silent.port(), ETIMEDOUT },
    };
    Connection::setResolver([](const std::string& host, uint16_t port, Connection::ResolveHandler handler) {
        if (host == "no.such.host")
            return handler(boost::asio::error::host_not_found, {});
        handler({}, { tcp::endpoint(asio::ip::make_address(host), port) });
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        auto connection = std::make_shared<Connection>();
        connection->setTimeout(150ms);
        connection->setErrorCallback([this](const error_code& error) { errors.push_back(error); });
        bool connected = false;
        connection->connect(c.host, c.port, [&] {
            connected = true;
            connection->read(1, [](uint8_t*, uint16_t) {});
        });
        ASSERT_TRUE(pollUntil([&] { return !errors.empty(); }));
        bool readCalled = false;
        connection->read(1, [&](uint8_t*, uint16_t) { readCalled = true; });
        connection->write(reinterpret_cast<const uint8_t*>("x"), 1);
        pollFor(300ms);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].value(), c.expected);
        EXPECT_FALSE(readCalled);
        EXPECT_FALSE(connection->isConnected());
        EXPECT_FALSE(connection->isConnecting());
    }
}

TEST_F(ConnectionTest, ResolvedAddressesAreTriedInOrder)
{
    uint16_t closedPort;
    {
        tcp::acceptor probe(Connection::getContext(), tcp::endpoint(asio::ip::address_v4::loopback(), 0));
        closedPort = probe.local_endpoint().port();
    }
    Peer peer;
    Connection::setResolver([&](const std::string&, uint16_t, Connection::ResolveHandler handler) {
        const auto loopback = asio::ip::address_v4::loopback();
        handler({}, { tcp::endpoint(loopback, closedPort), tcp::endpoint(loopback, peer.port()) });
    });
    auto connection = std::make_shared<Connection>();
    connection->setErrorCallback([this](const error_code& error) { errors.push_back(error); });
    bool connected = false;
    connection->connect("two.addresses", 0, [&] { connected = true; });
    ASSERT_TRUE(pollUntil([&] { return connected && peer.accepted(); }));
    EXPECT_TRUE(errors.empty());
}

TEST_F(ConnectionTest, LocalhostReachesALoopbackListener)
{
    Peer peer;
    auto connection = std::make_shared<Connection>();
    connection->setErrorCallback([this](const error_code& error) { errors.push_back(error); });
    bool connected = false;
    connection->connect("localhost", peer.port(), [&] { connected = true; });
    ASSERT_TRUE(pollUntil([&] { return connected || !errors.empty(); }));
    EXPECT_TRUE(connected);
    EXPECT_EQ(connection->getIp(), 0x0100007F);
}

TEST_F(ConnectionTest, ThrowingCallbackFailsOnlyItsConnection)
{
    Peer first;
    Peer second;
    auto failing = connectTo(first);
    auto healthy = connectTo(second);
    LogCapture log;
    failing->read(2, [](uint8_t*, uint16_t) { throw std::runtime_error("parse failed"); });
    std::string got;
    healthy->read(2, [&](uint8_t* data, uint16_t size) { got.assign(reinterpret_cast<char*>(data), size); });
    first.send("ab");
    second.send("cd");
    ASSERT_TRUE(pollUntil([&] { return !errors.empty() && !got.empty(); }));
    EXPECT_TRUE(log.contains("parse failed"));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].value(), ECONNABORTED);
    EXPECT_FALSE(failing->isConnected());
    EXPECT_TRUE(healthy->isConnected());
    EXPECT_EQ(got, "cd");
}

}
