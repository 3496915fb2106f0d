#include "protocol_support.h"
#include "proxy_relay.h"
#include "proxy_support.h"

#include "app/core/eventdispatcher.h"
#include "net/proxymanager.h"
#include "script/api/framework/proxyapi.h"

#include <gtest/gtest.h>

#include <boost/asio/error.hpp>

#include <algorithm>
#include <future>
#include <stdexcept>

using namespace proxytest;
using namespace std::chrono_literals;
using boost::system::error_code;

namespace {

ProxyTiming proxyTiming()
{
    ProxyTiming timing;
    timing.checkInterval = 10ms;
    timing.resolve = &resolveNumeric;
    return timing;
}

SessionTiming sessionTiming()
{
    SessionTiming timing;
    timing.checkInterval = 10ms;
    return timing;
}

std::string key(uint16_t port) { return "127.0.0.1:" + std::to_string(port); }

// The sessions count of each listed proxy, from its debug line.
std::map<std::string, int> sessionCounts(const ProxyManager& manager)
{
    std::map<std::string, int> counts;
    for (const auto& [name, line] : manager.getProxiesDebugInfo())
        counts[name] = std::stoi(line.substr(line.find("Sess: ") + 6));
    return counts;
}

bool answered(const ProxyManager& manager, uint16_t port)
{
    const auto lines = manager.getProxiesDebugInfo();
    const auto it = lines.find(key(port));
    return it != lines.end() && it->second.find("In: 0 ") == std::string::npos;
}

uint16_t closedPort()
{
    asio::io_context context;
    tcp::acceptor acceptor(context, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    return acceptor.local_endpoint().port();
}

ProxyFramePtr message(const std::string& text)
{
    auto bytes = std::make_shared<Bytes>(2 + text.size());
    (*bytes)[0] = static_cast<uint8_t>(text.size());
    std::memcpy(bytes->data() + 2, text.data(), text.size());
    return bytes;
}

TEST(ProxyManager, ListsProxiesByHostAndPort)
{
    ProxyManager manager(proxyTiming());
    EXPECT_FALSE(manager.isActive());
    manager.addProxy("127.0.0.1", 7000, 5);
    EXPECT_TRUE(manager.isActive());
    manager.addProxy("127.0.0.1", 7000, 9);
    manager.addProxy("127.0.0.1", 7001, 5);
    manager.addProxy("relay.invalid", 7000, 5);
    manager.addProxy("RELAY.invalid", 7000, 5);

    const std::map<std::string, uint32_t> expected{
        { "127.0.0.1:7000", 0 }, { "127.0.0.1:7001", 0 }, { "RELAY.invalid:7000", 0 }, { "relay.invalid:7000", 0 }
    };
    EXPECT_EQ(manager.getProxies(), expected);
    const auto lines = manager.getProxiesDebugInfo();
    ASSERT_EQ(lines.size(), 4u);
    // The second priority was ignored.
    EXPECT_EQ(lines.at("127.0.0.1:7000"), "P: 5 RP: 0 In: 0 (0)  Out: 0 (0) Conns: 0 Sess: 0 R: ");
    EXPECT_EQ(manager.getPing(), 0);

    manager.removeProxy("127.0.0.1", 7001);
    manager.removeProxy("127.0.0.1", 9999);
    EXPECT_EQ(manager.getProxies().size(), 3u);
    manager.clear();
    EXPECT_FALSE(manager.isActive());
    EXPECT_TRUE(manager.getProxies().empty());
}

TEST(ProxyManager, MaximumActiveProxies)
{
    ProxyManager manager(proxyTiming(), sessionTiming());
    EXPECT_EQ(manager.getMaxActiveProxies(), 2);
    for (auto [given, stored] : { std::pair{ 3, 3 }, std::pair{ 0, 1 }, std::pair{ -5, 1 }, std::pair{ 2, 2 } }) {
        manager.setMaxActiveProxies(given);
        EXPECT_EQ(manager.getMaxActiveProxies(), stored) << given;
    }

    FakeRelay relay(2);
    manager.init();
    manager.addProxy("127.0.0.1", relay.proxyPort(0), 10);
    manager.addProxy("127.0.0.1", relay.proxyPort(1), 10);
    const uint32_t wide = manager.createSession(relay.gamePort(), nullptr, nullptr);
    EXPECT_NE(wide, 0u);
    ASSERT_TRUE(waitFor([&] { return sessionCounts(manager) == std::map<std::string, int>{ { key(relay.proxyPort(0)), 1 }, { key(relay.proxyPort(1)), 1 } }; }));

    // A running session keeps the limit it started with.
    manager.setMaxActiveProxies(0);
    const uint32_t narrow = manager.createSession(relay.gamePort(), nullptr, nullptr);
    EXPECT_NE(narrow, wide);
    ASSERT_TRUE(waitFor([&] { return relay.openSessions().count(narrow) == 1; }));
    std::this_thread::sleep_for(100ms);
    const auto counts = sessionCounts(manager);
    EXPECT_EQ(counts.at(key(relay.proxyPort(0))) + counts.at(key(relay.proxyPort(1))), 3);
    manager.terminate();
}

TEST(ProxyManager, PingOfLostAndNeverConnectedProxies)
{
    ProxyManager manager(proxyTiming());
    manager.init();
    EXPECT_EQ(manager.getPing(), 0);
    auto relay = std::make_unique<FakeRelay>(1);
    const uint16_t lost = relay->proxyPort(0);
    manager.addProxy("127.0.0.1", lost, 0);
    manager.addProxy("127.0.0.1", closedPort(), 0);
    ASSERT_TRUE(waitFor([&] { return answered(manager, lost); }));
    EXPECT_LT(manager.getPing(), 1000);

    relay.reset();
    ASSERT_TRUE(waitFor([&] { return manager.getPing() == Proxy::LostPing; }));
    EXPECT_EQ(manager.getProxies().size(), 2u);
    manager.terminate();
}

TEST(ProxyManager, RemovedSessionsTakeNothing)
{
    FakeRelay relay(1);
    ProxyManager manager(proxyTiming(), sessionTiming());
    manager.init();
    manager.addProxy("127.0.0.1", relay.proxyPort(0), 0);
    std::atomic<int> errors{ 0 };
    const uint32_t id = manager.createSession(relay.gamePort(), nullptr, [&](const error_code& error) {
        EXPECT_EQ(error, asio::error::eof);
        ++errors;
    });
    ASSERT_TRUE(waitFor([&] { return relay.openSessions().count(id) == 1; }));
    manager.send(id, message("first"));
    ASSERT_TRUE(waitFor([&] { return relay.received().size() == 1; }));

    manager.removeSession(id);
    manager.removeSession(id);
    manager.removeSession(12345);
    manager.send(id, message("late"));
    manager.send(12345, message("nobody"));
    ASSERT_TRUE(waitFor([&] { return errors == 1 && relay.openSessions().empty(); }));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(relay.received(), std::vector<std::string>{ "first" });
    EXPECT_EQ(errors, 1);
    manager.terminate();
}

TEST(ProxyManager, TerminateWithoutInitDoesNothing)
{
    ProxyManager manager;
    manager.addProxy("127.0.0.1", 7000, 0);
    manager.terminate();
    EXPECT_FALSE(manager.isStarted());
    EXPECT_TRUE(manager.isActive());
}

TEST(ProxyManager, TerminateReturnsWithAResolutionPending)
{
    std::vector<ProxyTiming::ResolveHandler> pending;
    std::mutex mutex;
    auto timing = proxyTiming();
    timing.resolve = [&](const std::string&, ProxyTiming::ResolveHandler handler) {
        std::lock_guard lock(mutex);
        pending.push_back(std::move(handler));
    };
    {
        ProxyManager manager(timing);
        manager.init();
        manager.addProxy("127.0.0.1", 7000, 0);
        ASSERT_TRUE(waitFor([&] {
            std::lock_guard lock(mutex);
            return !pending.empty();
        }));
        const auto started = std::chrono::steady_clock::now();
        manager.terminate();
        EXPECT_LT(std::chrono::steady_clock::now() - started, 1500ms);
        EXPECT_FALSE(manager.isStarted());
        // The answer must go before the loop it would post into.
        pending.clear();
    }
}

TEST(ProxyManager, LoopGoesOnAfterAThrowingTask)
{
    nettest::LogCapture log;
    ProxyManager manager;
    manager.init();
    asio::post(manager.getContext(), [] { throw std::runtime_error("broken task"); });
    std::promise<void> ran;
    asio::post(manager.getContext(), [&ran] { ran.set_value(); });
    EXPECT_EQ(ran.get_future().wait_for(5s), std::future_status::ready);
    manager.terminate();
    // Lines from other threads are written by the script thread.
    ASSERT_TRUE(nettest::pollUntil([&] {
        g_dispatcher.poll();
        return log.contains("proxy loop: broken task");
    }));
}

class ProxyProtocol : public nettest::ProtocolTest
{
protected:
    void SetUp() override
    {
        ProtocolTest::SetUp();
        script::registerProxyApi();
    }
};

TEST_F(ProxyProtocol, MessagesReachTheServerOnceAndRepliesComeInOrder)
{
    FakeRelay relay(2);
    ProxyManager manager(proxyTiming(), sessionTiming());
    manager.init();
    setProxyManager(&manager);
    manager.addProxy("127.0.0.1", relay.proxyPort(0), 10);
    manager.addProxy("127.0.0.1", relay.proxyPort(1), 20);

    auto protocol = makeProtocol();
    protocol->connect("proxy", relay.gamePort());
    ASSERT_NE(protocol->getProxySessionId(), 0u);
    EXPECT_TRUE(protocol->isConnected());

    std::vector<std::string> sent, replies;
    auto sendSome = [&](int count) {
        for (int i = 0; i < count; ++i) {
            const std::string text = "message " + std::to_string(sent.size() + 1);
            auto out = std::make_shared<OutputMessage>();
            out->addBytes(text);
            protocol->send(out);
            sent.push_back(text);
            replies.push_back("reply " + std::to_string(sent.size()));
        }
    };
    // The first go out before any proxy is ready.
    sendSome(10);
    ASSERT_TRUE(nettest::pollUntil([&] { return protocol->bodies.size() == 10; }));
    // Then through both proxies at once.
    ASSERT_TRUE(waitFor([&] { return sessionCounts(manager) == std::map<std::string, int>{ { key(relay.proxyPort(0)), 1 }, { key(relay.proxyPort(1)), 1 } }; }));
    sendSome(20);
    ASSERT_TRUE(nettest::pollUntil([&] { return protocol->bodies.size() == 30; }));
    nettest::pollFor(50ms);

    EXPECT_EQ(relay.received(), sent);
    EXPECT_EQ(protocol->bodies, replies);
    EXPECT_TRUE(protocol->errors.empty());
    protocol->disconnect();
    ASSERT_TRUE(waitFor([&] { return relay.openSessions().empty(); }));
    manager.terminate();
    setProxyManager(nullptr);
}

TEST_F(ProxyProtocol, ScriptsListProxies)
{
    EXPECT_EQ(runString(R"(
        g_proxy.addProxy('127.0.0.1', 7000, 3)
        g_proxy.addProxy('127.0.0.1', 7000, 4)
        g_proxy.addProxy('127.0.0.1', 7001, 3)
        g_proxy.removeProxy('127.0.0.1', 7001)
        local out = {}
        for key, ping in pairs(g_proxy.getProxies()) do out[#out + 1] = key .. '=' .. ping end
        out[#out + 1] = g_proxy.getPing()
        out[#out + 1] = g_proxy.getProxiesDebugInfo()['127.0.0.1:7000']
        return table.concat(out, ' | ')
    )"),
              "127.0.0.1:7000=0 | 0 | P: 3 RP: 0 In: 0 (0)  Out: 0 (0) Conns: 0 Sess: 0 R: ");
    EXPECT_TRUE(g_proxy.isActive());
    run("g_proxy.clear()");
    EXPECT_FALSE(g_proxy.isActive());
}

// The script thread removes and clears sessions while the proxy thread
// delivers floods of frames to them.
TEST(ProxyManagerConcurrency, RemoveAndClearWhileFramesArrive)
{
    FakeRelay relay(2);
    ProxyManager manager(proxyTiming(), sessionTiming());
    manager.init();
    for (int round = 0; round < 4; ++round) {
        manager.addProxy("127.0.0.1", relay.proxyPort(0), 10);
        manager.addProxy("127.0.0.1", relay.proxyPort(1), 20);
        auto frames = std::make_shared<std::atomic<int>>(0);
        auto errors = std::make_shared<std::atomic<int>>(0);
        std::vector<uint32_t> ids;
        for (int i = 0; i < 6; ++i)
            ids.push_back(manager.createSession(
                relay.gamePort(), [frames](const ProxyFramePtr&) { ++*frames; }, [errors](const error_code&) { ++*errors; }));
        ASSERT_TRUE(waitFor([&] {
            const auto open = relay.openSessions();
            return std::all_of(ids.begin(), ids.end(), [&](uint32_t id) { return open.count(id) == 1; });
        }));
        for (uint32_t id : ids)
            relay.flood(id, 400);
        ASSERT_TRUE(waitFor([&] { return *frames > 0; }));
        for (size_t i = 0; i < ids.size(); i += 2) {
            manager.removeSession(ids[i]);
            manager.send(ids[i], message("gone"));
            manager.send(ids[i + 1], message("kept"));
        }
        manager.clear();
        EXPECT_FALSE(manager.isActive());
        ASSERT_TRUE(waitFor([&] { return *errors == static_cast<int>(ids.size()); }));
    }
    manager.terminate();
    EXPECT_TRUE(proxy::runningProxies.empty());
    EXPECT_TRUE(proxy::sessionsById.empty());
}

}
