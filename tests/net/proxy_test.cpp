#include "proxy_support.h"

#include <gtest/gtest.h>

#include <random>

using namespace proxytest;
using namespace std::chrono_literals;
using boost::system::error_code;

namespace {

std::atomic<int64_t> g_now{ 1'000'000 };

// The proxy thread runs the proxies' context; the test drives it from its
// own thread, as the script thread does.
class ProxyConcurrency : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_now = 1'000'000;
        thread = std::thread([this] { context.run(); });
    }
    void TearDown() override
    {
        for (auto& proxy : proxies)
            proxy->terminate();
        onLoop([this] {
            server.stop();
            proxy::runningProxies.clear();
            proxy::sessionsById.clear();
        });
        work.reset();
        thread.join();
    }

    // Runs on the proxy thread and waits for the result.
    template<typename F>
    auto onLoop(F&& job) -> decltype(job())
    {
        std::packaged_task<decltype(job())()> task(std::forward<F>(job));
        auto result = task.get_future();
        asio::post(context, [&task] { task(); });
        return result.get();
    }

    // Numeric hosts resolve; "unresolvable" and every name fail.
    static ProxyTiming timing(std::chrono::milliseconds interval = 5ms)
    {
        ProxyTiming timing;
        timing.clock = [] { return g_now.load(); };
        timing.checkInterval = interval;
        timing.resolve = &resolveNumeric;
        return timing;
    }

    ProxyPtr makeProxy(ProxyTiming proxyTiming, int32_t priority = 7, const std::string& host = "127.0.0.1")
    {
        auto made = std::make_shared<Proxy>(context, host, server.port(), priority, std::move(proxyTiming));
        proxies.push_back(made);
        return made;
    }

    ProxyPtr readyProxy(std::chrono::milliseconds interval = 5ms)
    {
        auto proxy = makeProxy(timing(interval));
        proxy->start();
        EXPECT_TRUE(waitFor([&] { return proxy->getState() == ProxyState::Ready; }));
        return proxy;
    }

    std::vector<Bytes> receivedFrames()
    {
        return onLoop([this] { return server.frames; });
    }

    asio::io_context context;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work{ asio::make_work_guard(context) };
    std::thread thread;
    FakeProxyServer server{ context };
    std::vector<ProxyPtr> proxies;
};

TEST_F(ProxyConcurrency, StatesUpToReadyWithTheMeasuredPing)
{
    server.answerPings = false;
    ProxyTiming::ResolveHandler pending;
    auto held = timing(1h);
    held.resolve = [&](const std::string&, ProxyTiming::ResolveHandler handler) { pending = std::move(handler); };
    auto proxy = makeProxy(held);
    EXPECT_EQ(proxy->getState(), ProxyState::Disconnected);
    EXPECT_EQ(proxy->getPing(), 0);

    proxy->start();
    ASSERT_TRUE(waitFor([&] { return proxy->getState() == ProxyState::Connecting; }));
    onLoop([&] { pending({}, { asio::ip::address_v4::loopback() }); });
    ASSERT_TRUE(waitFor([&] { return proxy->getState() == ProxyState::Connected && receivedFrames().size() == 1; }));

    // The first ping carries the instance id and no ping yet.
    const Bytes ping = receivedFrames()[0];
    ASSERT_EQ(ping.size(), 18u);
    EXPECT_EQ(wordAt(ping, 10), proxy::instanceId);
    EXPECT_EQ(wordAt(ping, 14), 0u);

    g_now += 42;
    onLoop([&] { server.sendPong(); });
    ASSERT_TRUE(waitFor([&] { return proxy->getState() == ProxyState::Ready; }));
    EXPECT_EQ(proxy->getPing(), 42);
    EXPECT_EQ(proxy->getDebugInfo(), "P: 49 RP: 42 In: 1 (14)  Out: 1 (18) Conns: 1 Sess: 0 R: 127.0.0.1");
}

TEST_F(ProxyConcurrency, SilentServerTimesOutAndNeverBecomesReady)
{
    server.answerPings = false;
    auto proxy = makeProxy(timing());
    proxy->start();
    ASSERT_TRUE(waitFor([&] { return proxy->getState() == ProxyState::Connected && !receivedFrames().empty(); }));
    g_now += 12450;
    std::this_thread::sleep_for(50ms); // several checks at exactly the limit
    EXPECT_EQ(proxy->getState(), ProxyState::Connected);
    EXPECT_EQ(proxy->getConnectionAttempts(), 1u);

    g_now += 1;
    ASSERT_TRUE(waitFor([&] { return proxy->getConnectionAttempts() == 2 && server.connections == 2; }));
    EXPECT_EQ(proxy->getPing(), Proxy::LostPing);
    EXPECT_NE(proxy->getState(), ProxyState::Ready);
    // The ping of the next attempt reports the lost connection.
    ASSERT_TRUE(waitFor([&] { return receivedFrames().size() == 2; }));
    EXPECT_EQ(wordAt(receivedFrames()[1], 14), static_cast<uint32_t>(Proxy::LostPing));
}

TEST_F(ProxyConcurrency, ReadyProxyWhoseAnswersStopReconnects)
{
    auto proxy = readyProxy();
    server.answerPings = false;
    // A ping stays unanswered: the next one, or one already on its way.
    ASSERT_TRUE(waitFor([&] { return server.unansweredPings > 0; }));
    g_now += 7450;
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(proxy->getConnectionAttempts(), 1u);
    server.answerPings = true; // for the next connection
    g_now += 1;
    ASSERT_TRUE(waitFor([&] { return proxy->getConnectionAttempts() == 2 && server.connections == 2; }));
    ASSERT_TRUE(waitFor([&] { return proxy->getState() == ProxyState::Ready; }));
}

TEST_F(ProxyConcurrency, DottedAddressConnectsWithoutResolution)
{
    auto failing = timing();
    failing.resolve = [](const std::string&, ProxyTiming::ResolveHandler handler) { handler(asio::error::host_not_found, {}); };
    auto dotted = makeProxy(failing);
    dotted->start();
    ASSERT_TRUE(waitFor([&] { return dotted->getState() == ProxyState::Ready; }));

    auto named = makeProxy(failing, 7, "proxy.invalid");
    named->start();
    ASSERT_TRUE(waitFor([&] { return named->getConnectionAttempts() >= 3; }));
    EXPECT_EQ(server.connections, 1);
    EXPECT_NE(named->getState(), ProxyState::Connected);
}

TEST_F(ProxyConcurrency, FrameSizes)
{
    auto proxy = readyProxy(1h);
    // Size 12 with session id 0 is a pong.
    g_now += 9;
    onLoop([&] { server.sendRaw({ 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }); });
    ASSERT_TRUE(waitFor([&] { return proxy->getPing() == 9; }));
    EXPECT_EQ(proxy->getState(), ProxyState::Ready);

    onLoop([&] { server.sendRaw({ 11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }); });
    ASSERT_TRUE(waitFor([&] { return proxy->getState() == ProxyState::Disconnected; }));
    EXPECT_EQ(proxy->getPing(), Proxy::LostPing);
}

TEST_F(ProxyConcurrency, SessionsCountRestartsWithEachAttempt)
{
    auto proxy = readyProxy();
    onLoop([&] {
        proxy->addSession(1, 80);
        proxy->addSession(2, 81);
    });
    EXPECT_EQ(proxy->getSessionCount(), 2u);
    ASSERT_TRUE(waitFor([&] {
        for (const auto& frame : receivedFrames())
            if (frame == Bytes{ 0x0C, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0x50, 0, 0, 0 })
                return true;
        return false;
    }));
    onLoop([&] { server.closeClient(); });
    ASSERT_TRUE(waitFor([&] { return proxy->getConnectionAttempts() == 2; }));
    EXPECT_EQ(proxy->getSessionCount(), 0u);
}

TEST_F(ProxyConcurrency, FramesReachTheirSessionAndUnknownOnesAreDropped)
{
    auto session = std::make_shared<RecordingSession>();
    onLoop([&] { proxy::sessionsById[5] = session; });
    auto proxy = readyProxy(1h);

    auto data = [](uint32_t sessionId, uint32_t packetId, uint32_t ack, const Bytes& game) {
        return frameBytes(ProxyFrame::data(sessionId, packetId, ack, game.data(), game.size()));
    };
    onLoop([&] {
        server.sendRaw(data(99, 1, 0, { 1, 0, 'x' }));
        server.sendRaw(data(5, 3, 2, { 2, 0, 'h', 'i' }));
        server.sendRaw(frameBytes(ProxyFrame::sessionClose(99)));
        Bytes close = frameBytes(ProxyFrame::sessionClose(5));
        close[10] = 0x77; // any third word
        server.sendRaw(close);
    });
    ASSERT_TRUE(waitFor([&] { return onLoop([&] { return session->terminations.size(); }) == 1; }));
    onLoop([&] {
        ASSERT_EQ(session->packets.size(), 1u);
        EXPECT_EQ(session->packets[0].packetId, 3u);
        EXPECT_EQ(session->packets[0].acknowledgement, 2u);
        EXPECT_EQ(session->packets[0].frame, (Bytes{ 2, 0, 'h', 'i' }));
        EXPECT_EQ(session->terminations[0], asio::error::eof);
    });
    EXPECT_EQ(proxy->getState(), ProxyState::Ready);
    EXPECT_EQ(proxy->getConnectionAttempts(), 1u);
}

TEST_F(ProxyConcurrency, FramesLeaveInOrder)
{
    auto proxy = readyProxy(1h);
    const size_t before = receivedFrames().size();
    onLoop([&] {
        for (uint32_t id = 1; id <= 300; ++id) {
            const Bytes game(2 + (id * 37) % 3000, static_cast<uint8_t>(id));
            proxy->send(ProxyFrame::data(5, id, 0, game.data(), game.size()));
        }
    });
    ASSERT_TRUE(waitFor([&] { return receivedFrames().size() == before + 300; }));
    const auto frames = receivedFrames();
    for (uint32_t id = 1; id <= 300; ++id)
        ASSERT_EQ(wordAt(frames[before + id - 1], 6), id);
    EXPECT_EQ(proxy->getQueuedBytes(), 0u);
}

TEST_F(ProxyConcurrency, BadFramesDisconnect)
{
    std::mt19937 random(7);
    Bytes garbage(65536);
    for (auto& byte : garbage)
        byte = static_cast<uint8_t>(random());
    struct Case
    {
        const char* name;
        Bytes bytes;
        bool close;
    };
    const Case cases[] = {
        { "size below 12", { 5, 0, 1, 2, 3, 4, 5 }, false },
        { "body ends early", { 20, 0, 1, 2, 3, 4, 5 }, true },
        { "game frame larger than its body", { 18, 0, 5, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 100, 0, 1, 2, 3, 4 }, false },
        { "64 KiB of garbage", garbage, true },
    };
    auto session = std::make_shared<RecordingSession>();
    onLoop([&] { proxy::sessionsById[5] = session; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto proxy = readyProxy(1h);
        onLoop([&] {
            server.sendRaw(c.bytes);
            if (c.close)
                server.closeClient();
        });
        ASSERT_TRUE(waitFor([&] { return proxy->getState() == ProxyState::Disconnected; }));
        EXPECT_EQ(proxy->getPing(), Proxy::LostPing);
        proxy->terminate();
    }
    EXPECT_TRUE(onLoop([&] { return session->packets.empty(); }));
}

TEST_F(ProxyConcurrency, FloodToATerminatedProxyIsDropped)
{
    const Bytes game(60000, 1);
    auto frame = ProxyFrame::data(5, 1, 0, game.data(), game.size());

    auto terminated = readyProxy(1h);
    terminated->terminate();
    ASSERT_TRUE(waitFor([&] { return terminated->getState() == ProxyState::Disconnected; }));
    onLoop([&] {
        for (int i = 0; i < 1000; ++i)
            terminated->send(frame);
    });
    EXPECT_EQ(terminated->getQueuedBytes(), 0u);
    EXPECT_EQ(terminated->getConnectionAttempts(), 1u);
}

TEST_F(ProxyConcurrency, StalledServerDisconnectsAtTheQueueBound)
{
    const Bytes game(60000, 1);
    auto frame = ProxyFrame::data(5, 1, 0, game.data(), game.size());
    // Accepts, then never reads: the queue reaches its bound and the proxy
    // lets the connection go.
    server.reading = false;
    auto proxy = makeProxy(timing(1h));
    proxy->start();
    ASSERT_TRUE(waitFor([&] { return proxy->getState() == ProxyState::Connected; }));
    size_t largest = 0;
    for (int i = 0; i < 400 && proxy->getState() == ProxyState::Connected; ++i) {
        onLoop([&] { proxy->send(frame); });
        largest = std::max(largest, proxy->getQueuedBytes());
    }
    EXPECT_LE(largest, Proxy::MaxQueuedBytes);
    EXPECT_EQ(proxy->getState(), ProxyState::Disconnected);
}

TEST_F(ProxyConcurrency, TerminateDuringResolutionStartsNothing)
{
    ProxyTiming::ResolveHandler pending;
    // No second check: the stale timestamp would abandon the pending
    // resolution and start another attempt before the terminate.
    auto held = timing(1h);
    held.resolve = [&](const std::string&, ProxyTiming::ResolveHandler handler) { pending = std::move(handler); };
    auto proxy = makeProxy(held);
    proxy->start();
    ASSERT_TRUE(waitFor([&] { return proxy->getState() == ProxyState::Connecting; }));
    proxy->terminate();
    proxy->terminate(); // a second call posts nothing more
    EXPECT_TRUE(proxy->isTerminated());
    onLoop([&] {
        EXPECT_EQ(proxy::runningProxies.count(proxy), 0u);
        pending({}, { asio::ip::address_v4::loopback() });
        pending = nullptr;
        server.stop();
    });
    work.reset();
    // Nothing pending is left: the loop runs out of work.
    EXPECT_TRUE(waitFor([&] { return context.stopped(); }));
    EXPECT_EQ(server.connections, 0);
    EXPECT_EQ(proxy->getConnectionAttempts(), 1u);
    thread.join();
    context.restart();
    work.emplace(asio::make_work_guard(context));
    thread = std::thread([this] { context.run(); });
}

}
