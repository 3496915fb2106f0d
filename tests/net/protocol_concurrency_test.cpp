#include "protocol_support.h"

#include "net/connection.h"

#include <gtest/gtest.h>

#include <boost/asio/error.hpp>

#include <atomic>
#include <thread>

using nettest::FakeProxyManager;
using nettest::packetOf;
using nettest::pollUntil;

namespace {

using ProtocolProxyConcurrency = nettest::ProtocolTest;

// The proxy thread hands packets and the session end over; the protocol
// sees them on the polling thread, in order, and may go away meanwhile.
TEST_F(ProtocolProxyConcurrency, PacketsAndEndFromTheProxyThread)
{
    FakeProxyManager proxies;
    auto protocol = makeProtocol();
    protocol->connect("proxy", 1);
    const auto session = proxies.sessions[0];
    const std::string frame = nettest::serverFrame("abc", {}, serverCipher(), 0, false);
    constexpr int Packets = 200;

    std::atomic<bool> done{ false };
    std::thread proxyThread([&] {
        for (int i = 0; i < Packets; ++i)
            session.onPacket(packetOf(frame));
        session.onError(boost::asio::error::eof);
        done = true;
    });
    ASSERT_TRUE(pollUntil([&] { return done.load() && !protocol->errors.empty(); }));
    proxyThread.join();
    EXPECT_EQ(protocol->bodies.size(), static_cast<size_t>(Packets));
    EXPECT_EQ(protocol->errors.size(), 1u);

    auto second = makeProtocol();
    second->connect("proxy", 2);
    const auto next = proxies.sessions[1];
    std::atomic<bool> stop{ false };
    std::thread lateThread([&] {
        while (!stop.load()) {
            next.onPacket(packetOf(frame));
            next.onError(boost::asio::error::eof);
        }
    });
    pollUntil([&] { return !second->bodies.empty() || !second->errors.empty(); });
    second.reset();
    nettest::pollFor(std::chrono::milliseconds(20));
    stop = true;
    lateThread.join();
    Connection::poll();
}

}
