#include "connection_support.h"

#include "net/connection.h"

#include <gtest/gtest.h>

#include <boost/asio/post.hpp>

#include <atomic>
#include <stdexcept>
#include <thread>

using namespace nettest;

TEST(ConnectionLoopConcurrency, HandlerPostedFromAnotherThreadRunsOnThePollingThread)
{
    Connection::poll(); // nothing to do: returns at once
    std::atomic<bool> posted{ false };
    std::thread::id ranOn;
    bool ran = false;
    std::thread poster([&] {
        boost::asio::post(Connection::getContext(), [&] {
            ranOn = std::this_thread::get_id();
            ran = true;
        });
        posted = true;
    });
    poster.join();
    ASSERT_TRUE(posted);
    Connection::poll();
    EXPECT_TRUE(ran);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(ConnectionLoop, ThrowingHandlerDoesNotEndThePoll)
{
    LogCapture log;
    bool after = false;
    boost::asio::post(Connection::getContext(), [] { throw std::runtime_error("posted job failed"); });
    boost::asio::post(Connection::getContext(), [&] { after = true; });
    Connection::poll();
    EXPECT_TRUE(after);
    EXPECT_TRUE(log.contains("posted job failed"));
}

TEST(ConnectionLoop, TerminateEmptiesThePool)
{
    Peer peer;
    auto connection = std::make_shared<Connection>();
    connection->connect("127.0.0.1", peer.port(), [] {});
    ASSERT_TRUE(pollUntil([&] { return connection->isConnected() && peer.accepted(); }));
    connection->write(reinterpret_cast<const uint8_t*>("x"), 1);
    ASSERT_TRUE(pollUntil([] { return Connection::getOutputPoolSize() > 0; }));
    Connection::terminate();
    EXPECT_EQ(Connection::getOutputPoolSize(), 0u);
    connection->close();
}
