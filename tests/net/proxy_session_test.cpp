#include "proxy_support.h"

#include "net/proxy/session.h"

#include <gtest/gtest.h>

#include <boost/asio/error.hpp>

#include <cerrno>

using namespace proxytest;
using namespace std::chrono_literals;
using boost::system::error_code;

namespace {

// The test thread is the proxy thread: it runs the session's loop by polling.
class ProxySession : public ::testing::Test
{
protected:
    void TearDown() override
    {
        if (session)
            session->terminate(asio::error::eof);
        poll();
        proxy::runningProxies.clear();
        proxy::sessionsById.clear();
    }

    void poll()
    {
        context.restart();
        context.poll();
    }

    std::shared_ptr<FakeLink> link(int32_t score, ProxyState state = ProxyState::Ready)
    {
        auto made = std::make_shared<FakeLink>(score, state);
        proxy::runningProxies.insert(made);
        return made;
    }

    // Checks run only when the test asks, unless it gives an interval.
    SessionPtr start(int32_t maxProxies, std::chrono::milliseconds interval = 1h)
    {
        SessionTiming timing;
        timing.clock = [this] { return now; };
        timing.checkInterval = interval;
        session = std::make_shared<Session>(
            context, 7171, [this](const ProxyFramePtr& frame) { delivered.push_back(*frame); },
            [this](const error_code& error) { errors.push_back(error); }, timing);
        session->start(maxProxies);
        poll();
        return session;
    }

    void send(size_t size, uint8_t fill = 1)
    {
        session->send(std::make_shared<Bytes>(size, fill));
        poll();
    }

    void arrive(uint32_t packetId, uint32_t acknowledgement)
    {
        session->onPacket(packetId, acknowledgement, std::make_shared<Bytes>(Bytes{ 1, 0, static_cast<uint8_t>(packetId) }));
    }

    std::vector<uint32_t> deliveredIds() const
    {
        std::vector<uint32_t> ids;
        for (const auto& frame : delivered)
            ids.push_back(frame[2]);
        return ids;
    }

    // The data frames a link was given, by packet id and acknowledgement.
    static std::vector<std::pair<uint32_t, uint32_t>> dataFrames(const FakeLink& link)
    {
        std::vector<std::pair<uint32_t, uint32_t>> result;
        for (const auto& frame : link.frames)
            if (wordAt(frame, 6) != 0 && wordAt(frame, 6) != ProxyFrame::ClosePacketId)
                result.emplace_back(wordAt(frame, 6), wordAt(frame, 10));
        return result;
    }

    std::set<ProxyLinkPtr> members(std::initializer_list<ProxyLinkPtr> links) { return links; }

    asio::io_context context;
    int64_t now{ 5'000'000 };
    SessionPtr session;
    std::vector<Bytes> delivered;
    std::vector<error_code> errors;
};

TEST_F(ProxySession, ReceivingAndAcknowledging)
{
    struct Step
    {
        bool send;
        uint32_t packetId;
        uint32_t acknowledgement;
    };
    const auto sendOne = Step{ true, 0, 0 };
    auto in = [](uint32_t packetId, uint32_t acknowledgement = 0) { return Step{ false, packetId, acknowledgement }; };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        std::vector<uint32_t> delivered;
        // Packet id and acknowledgement of every data frame sent.
        std::vector<std::pair<uint32_t, uint32_t>> sent;
        // What a proxy added afterwards is given again.
        std::vector<uint32_t> unacknowledged;
    };
    const Case cases[] = {
        { "1, 3, 2 come out as 1, 2, 3; a second 2 after delivery is ignored", { in(1), in(3), in(2), in(2) }, { 1, 2, 3 }, {}, {} },
        { "a second 2 while it waits is ignored", { in(3), in(2), in(2), in(1) }, { 1, 2, 3 }, {}, {} },
        { "acknowledgement 5 removes 1 to 5",
          { sendOne, sendOne, sendOne, sendOne, sendOne, sendOne, sendOne, in(1, 5) },
          { 1 },
          { { 1, 0 }, { 2, 0 }, { 3, 0 }, { 4, 0 }, { 5, 0 }, { 6, 0 }, { 7, 0 } },
          { 6, 7 } },
        { "an id below the next one changes nothing", { sendOne, sendOne, in(1), in(1, 2) }, { 1 }, { { 1, 0 }, { 2, 0 } }, { 1, 2 } },
        { "the acknowledgement is 0 until the first delivery",
          { sendOne, in(2), sendOne, in(1), sendOne },
          { 1, 2 },
          { { 1, 0 }, { 2, 0 }, { 3, 2 } },
          { 1, 2, 3 } },
        { "a flood of acknowledgements past the last sent", { sendOne, in(1, 0xFFFFFFFE), in(2, 0xFFFFFFFE), sendOne }, { 1, 2 }, { { 1, 0 }, { 2, 2 } }, { 2 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        delivered.clear();
        errors.clear();
        auto sender = link(10);
        start(1);
        for (const Step& step : c.steps) {
            if (step.send)
                send(3);
            else
                arrive(step.packetId, step.acknowledgement);
        }
        EXPECT_EQ(deliveredIds(), c.delivered);
        EXPECT_EQ(dataFrames(*sender), c.sent);

        sender->state = ProxyState::Connecting;
        auto later = link(10);
        session->selectProxies();
        std::vector<uint32_t> resent;
        for (const auto& [packetId, acknowledgement] : dataFrames(*later))
            resent.push_back(packetId);
        EXPECT_EQ(resent, c.unacknowledged);
        EXPECT_TRUE(errors.empty());
        TearDown();
    }
}

TEST_F(ProxySession, FirstMessageWaitsForTheFirstReadyProxy)
{
    auto proxy = link(10, ProxyState::Connected);
    start(2);
    send(5, 9);
    EXPECT_TRUE(proxy->frames.empty());
    EXPECT_EQ(session->getUnacknowledgedFrames(), 1u);

    proxy->state = ProxyState::Ready;
    session->selectProxies();
    ASSERT_EQ(proxy->frames.size(), 2u);
    EXPECT_EQ(proxy->frames[0], frameBytes(ProxyFrame::sessionOpen(session->getId(), 7171)));
    const Bytes message(5, 9);
    EXPECT_EQ(proxy->frames[1], frameBytes(ProxyFrame::data(session->getId(), 1, 0, message.data(), message.size())));
}

TEST_F(ProxySession, ChoosingProxies)
{
    // Scores 30, 50 and 100 with room for two: 30 at the start, 50 at the
    // next check, then a switch only for more than 20 better.
    struct Case
    {
        const char* name;
        int32_t newScore;
        bool switches;
    };
    for (const Case& c : { Case{ "25 replaces 50", 25, true }, Case{ "40 does not", 40, false }, Case{ "30 does not", 30, false } }) {
        SCOPED_TRACE(c.name);
        auto p30 = link(30), p50 = link(50), p100 = link(100);
        start(2);
        EXPECT_EQ(session->getProxies(), members({ p30 }));
        session->selectProxies();
        EXPECT_EQ(session->getProxies(), members({ p30, p50 }));
        session->selectProxies();
        EXPECT_EQ(session->getProxies(), members({ p30, p50 }));

        p100->score = c.newScore;
        session->selectProxies();
        EXPECT_EQ(session->getProxies(), c.switches ? members({ p30, p100 }) : members({ p30, p50 }));
        if (c.switches) {
            EXPECT_EQ(p50->frames.back(), frameBytes(ProxyFrame::sessionClose(session->getId())));
        }
        TearDown();
    }
}

TEST_F(ProxySession, OneProxyIsKeptWhileItStaysReady)
{
    auto first = link(500);
    start(1);
    auto better = link(1);
    for (int i = 0; i < 5; ++i)
        session->selectProxies();
    EXPECT_EQ(session->getProxies(), members({ first }));

    first->state = ProxyState::Disconnected;
    session->selectProxies();
    EXPECT_EQ(session->getProxies(), members({ better }));
}

TEST_F(ProxySession, TerminatedProxyLeavesTheSet)
{
    auto a = link(10), b = link(20);
    start(2);
    session->selectProxies();
    ASSERT_EQ(session->getProxies().size(), 2u);
    proxy::runningProxies.erase(a);
    auto c = link(30);
    session->selectProxies();
    EXPECT_EQ(session->getProxies(), members({ b, c }));
}

TEST_F(ProxySession, IdleSessionTimesOut)
{
    link(10, ProxyState::Connecting);
    start(2, 1ms);
    now += 30000;
    std::this_thread::sleep_for(5ms);
    poll();
    EXPECT_TRUE(errors.empty());

    // A clock that steps back is no reason to end.
    now -= 3'600'000;
    std::this_thread::sleep_for(5ms);
    poll();
    EXPECT_TRUE(errors.empty());

    now += 3'600'000 + 1;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (errors.empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
        poll();
    }
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].value(), ETIMEDOUT);
    EXPECT_EQ(errors[0].category(), boost::system::system_category());
    EXPECT_TRUE(proxy::sessionsById.empty());
}

TEST_F(ProxySession, EndsWithEndOfFile)
{
    const Bytes big(60000, 3);
    struct Case
    {
        const char* name;
        std::function<void()> act;
        bool ends;
    };
    const Case cases[] = {
        { "a message of 65,521 bytes fits", [this] { send(65535 - 14); }, false },
        { "a message of 65,522 bytes", [this] { send(65535 - 13); }, true },
        { "an empty message", [this] { send(0); }, true },
        { "no message", [this] { session->send(nullptr); }, true },
        { "4,096 frames wait for a gap",
          [this] {
              for (uint32_t id = 2; id <= 4097; ++id)
                  arrive(id, 0);
          },
          false },
        { "one frame more than 4,096 waits",
          [this] {
              for (uint32_t id = 1'000'000; id <= 1'004'096; ++id)
                  arrive(id, 0);
          },
          true },
        { "4,097 frames unacknowledged",
          [this] {
              for (int i = 0; i < 4097; ++i)
                  send(3);
          },
          true },
        { "more than 16 MiB unacknowledged",
          [this, &big] {
              for (int i = 0; i < 300; ++i)
                  session->send(std::make_shared<Bytes>(big));
              poll();
          },
          true },
        { "more than 16 MiB waiting",
          [this, &big] {
              for (uint32_t id = 2; id < 300; ++id)
                  session->onPacket(id, 0, std::make_shared<Bytes>(big));
          },
          true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        auto proxy = link(10);
        start(2);
        c.act();
        poll();
        EXPECT_LE(session->getReceivedFrames(), Session::MaxQueuedFrames);
        EXPECT_LE(session->getUnacknowledgedBytes(), Session::MaxQueuedBytes + 65535);
        if (c.ends) {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0], asio::error::eof);
            EXPECT_EQ(proxy->frames.back(), frameBytes(ProxyFrame::sessionClose(session->getId())));
            EXPECT_TRUE(session->getProxies().empty());
        } else {
            EXPECT_TRUE(errors.empty());
        }
        TearDown();
    }
}

TEST_F(ProxySession, TerminateReportsOnceAndFreesTheId)
{
    auto proxy = link(10);
    start(2);
    ASSERT_EQ(proxy::sessionsById.count(session->getId()), 1u);
    session->terminate(asio::error::eof);
    session->terminate(asio::error::timed_out);
    EXPECT_TRUE(errors.empty()); // the closing task runs later
    poll();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], asio::error::eof);
    EXPECT_EQ(proxy::sessionsById.count(session->getId()), 0u);
    // Late frames and messages go nowhere.
    arrive(1, 0);
    send(3);
    EXPECT_TRUE(delivered.empty());
    EXPECT_EQ(proxy->frames.back(), frameBytes(ProxyFrame::sessionClose(session->getId())));
}

}
