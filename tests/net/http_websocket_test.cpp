#include "http_support.h"
#include "ws_echo_server.h"
#include "waitlimit.h"

#include "net/http/httptransport.h"

#include <gmock/gmock.h>

#include <chrono>
#include <thread>

using namespace httptest;
using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

class HttpWebSocketTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Http::WebSocketTimings timings;
        timings.pingInterval = 50ms;
        // Handshakes over TLS in the instrumented builds take longer.
        timings.timeoutUnit = testwait::scaled(100ms);
        http.setWebSocketTimings(timings);
        http.init(std::make_shared<qen::net::HttpTransport>(authority.pem()));
    }

    void TearDown() override { http.terminate(); }

    HookCall waitFor(int id, const std::string& hook, size_t index = 0, std::chrono::milliseconds limit = 5s)
    {
        return waitForHook(dispatcher, hooks, id, hook, index, limit);
    }

    bool tablesEmpty() const { return http.operationCount() == 0 && http.webSocketCount() == 0; }

    TestAuthority authority;
    FakeDispatcher dispatcher;
    HookRecorder hooks;
    Http http{ dispatcher.poster() };
};

TEST_F(HttpWebSocketTest, OpenMessagesAndServerClose)
{
    auto leaf = authority.issue("IP:127.0.0.1");
    WsEchoServer plain;
    WsEchoServer secure(leaf);
    for (auto* server : { &plain, &secure }) {
        const int id = http.ws(server->url("/chat"), 5);
        ASSERT_GT(id, 0);
        EXPECT_EQ(waitFor(id, "onWsOpen").args, (std::vector<std::string>{ std::to_string(id), "code::websocket_open" }));
        EXPECT_TRUE(http.wsSend(id, "hello"));
        EXPECT_EQ(waitFor(id, "onWsMessage").args.at(1), "hello");
        EXPECT_TRUE(http.wsSend(id, "binary"));
        EXPECT_EQ(waitFor(id, "onWsMessage", 1).args.at(1), std::string("\x01\x02" "bin", 5));

        // Whatever code the server closes with, scripts see a normal close.
        EXPECT_TRUE(http.wsSend(id, "close4000"));
        EXPECT_EQ(waitFor(id, "onWsClose").args.at(1), "close_code::normal");
        EXPECT_TRUE(tablesEmpty());
        EXPECT_FALSE(http.wsSend(id, "late"));
        EXPECT_TRUE(http.wsClose(id));
        std::this_thread::sleep_for(30ms);
        dispatcher.drain();
        EXPECT_EQ(hooks.callsFor(id).size(), 4u) << server->url();
        EXPECT_THAT(server->lastHeaders(), HasSubstr("User-Agent: Mozilla/5.0 (Windows NT 10.0"));
    }
    EXPECT_FALSE(http.wsSend(12345, "nobody"));
    freeCertificate(leaf);
}

TEST_F(HttpWebSocketTest, HandshakeCarriesUserAgentAndCustomHeaders)
{
    WsEchoServer server;
    http.setUserAgent("Agent/9");
    http.addCustomHeader("X-Token", "t");
    http.addCustomHeader("x-token", "t");
    const int id = http.ws(server.url(), 5);
    waitFor(id, "onWsOpen");
    const std::string headers = server.lastHeaders();
    EXPECT_THAT(headers, HasSubstr("User-Agent: Agent/9\n"));
    EXPECT_EQ(headers.find("oken: t"), headers.rfind("oken: t")) << headers;
}

TEST_F(HttpWebSocketTest, CloseSendsNormalClosure)
{
    WsEchoServer server;
    const int id = http.ws(server.url(), 5);
    waitFor(id, "onWsOpen");
    EXPECT_TRUE(http.wsClose(id));
    EXPECT_FALSE(http.wsSend(id, "after close")) << "a closing socket takes no more messages";
    EXPECT_EQ(waitFor(id, "onWsClose").args.at(1), "close_code::normal");
    ASSERT_TRUE(dispatcher.drainUntil([&] { return !server.closes().empty(); }));
    EXPECT_EQ(server.closes().front(), (std::pair<int, std::string>{ 1000, "Normal closure" }));
    EXPECT_TRUE(tablesEmpty());
}

TEST_F(HttpWebSocketTest, SilentServerTimesOutWithoutOpening)
{
    RawServer silent("");
    const auto start = std::chrono::steady_clock::now();
    // Two units of 100 ms here (more in the instrumented builds).
    const int id = http.ws("ws://127.0.0.1:" + std::to_string(silent.port()) + "/", 0);
    const auto error = waitFor(id, "onWsError");
    EXPECT_GE(std::chrono::steady_clock::now() - start, 150ms);
    EXPECT_EQ(error.args.at(1), "close_code::error Handshake timed out");
    EXPECT_TRUE(hooks.callsOf("onWsOpen").empty());
    EXPECT_TRUE(tablesEmpty());
}

TEST_F(HttpWebSocketTest, HandshakeTimeOutIsTheScriptsArgument)
{
    // The server answers after 1.5 units: inside the 2 units that 0 stands
    // for, past the 1 unit asked for explicitly. A close time-out far
    // shorter than both must not cut the opening short.
    Http::WebSocketTimings timings;
    timings.timeoutUnit = testwait::scaled(200ms);
    timings.closeTimeout = 20ms;
    http.setWebSocketTimings(timings);
    WsEchoServer server;
    server.setHandshakeDelay(timings.timeoutUnit * 3 / 2);

    const int patient = http.ws(server.url(), 0);
    const int hasty = http.ws(server.url(), 1);
    EXPECT_EQ(waitFor(patient, "onWsOpen").args.at(1), "code::websocket_open");
    EXPECT_EQ(waitFor(hasty, "onWsError").args.at(1), "close_code::error Handshake timed out");
    for (const auto& call : hooks.callsFor(hasty))
        EXPECT_NE(call.hook, "onWsOpen");
    EXPECT_TRUE(http.wsSend(patient, "still here"));
    EXPECT_EQ(waitFor(patient, "onWsMessage").args.at(1), "still here");
}

TEST_F(HttpWebSocketTest, FrameOverTheLimitEndsTheSocketAtOnce)
{
    // The server announces the frame and then keeps the connection open
    // in silence: the error may not wait for it to hang up.
    WsEchoServer server;
    for (const char* length : { "67108865", "9223372036854775808", "18446744073709551615" }) {
        SCOPED_TRACE(length);
        const int id = http.ws(server.url(), 5);
        waitFor(id, "onWsOpen");
        ASSERT_TRUE(http.wsSend(id, std::string("huge:") + length));
        const auto error = waitFor(id, "onWsError", 0, 2s);
        EXPECT_THAT(error.args.at(1), StartsWith("close_code::error "));
        EXPECT_FALSE(http.wsSend(id, "after the error"));
        EXPECT_TRUE(tablesEmpty());
        std::this_thread::sleep_for(20ms);
        dispatcher.drain();
        int ends = 0;
        for (auto& call : hooks.callsFor(id))
            ends += call.hook == "onWsError" || call.hook == "onWsClose";
        EXPECT_EQ(ends, 1);
    }
}

TEST_F(HttpWebSocketTest, PingsAtTheInterval)
{
    WsEchoServer server;
    const int id = http.ws(server.url(), 5);
    waitFor(id, "onWsOpen");
    ASSERT_TRUE(dispatcher.drainUntil([&] { return server.pings() >= 3; }, 3s));
    EXPECT_TRUE(hooks.callsOf("onWsMessage").empty()) << "pings and pongs reach no script";
}

TEST_F(HttpWebSocketTest, EventsOfOneSocketKeepTheirOrder)
{
    WsEchoServer server;
    const int id = http.ws(server.url(), 5);
    waitFor(id, "onWsOpen");
    http.wsSend(id, "push:60:close");
    waitFor(id, "onWsClose");
    const auto calls = hooks.callsFor(id);
    ASSERT_EQ(calls.size(), 62u);
    EXPECT_EQ(calls.front().hook, "onWsOpen");
    for (int i = 0; i < 60; ++i)
        EXPECT_EQ(calls[i + 1].args.at(1), "m" + std::to_string(i));
    EXPECT_EQ(calls.back().hook, "onWsClose");
}

TEST_F(HttpWebSocketTest, BadPeersGiveOneError)
{
    TestAuthority stranger;
    auto untrusted = stranger.issue("IP:127.0.0.1");
    auto wrongHost = authority.issue("DNS:other.example");
    WsEchoServer untrustedServer(untrusted);
    WsEchoServer wrongHostServer(wrongHost);
    WsEchoServer resetting;
    RawServer plainHttp("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
    const struct
    {
        std::string url;
        std::string reason;
        const char* send;
    } cases[] = {
        { "ws//127.0.0.1/x", "Invalid URL", nullptr },
        { "http://127.0.0.1:1/x", "Invalid URL", nullptr },
        { "ws://127.0.0.1:" + std::to_string(plainHttp.port()) + "/", "Handshake failed", nullptr },
        { untrustedServer.url(), "TLS handshake failed", nullptr },
        { wrongHostServer.url(), "TLS handshake failed", nullptr },
        { "ws://127.0.0.1:" + std::to_string(closedPort()) + "/", "Could not connect", nullptr },
        { resetting.url(), "", "reset" },
    };
    for (const auto& c : cases) {
        const int id = http.ws(c.url, 5);
        if (c.send) {
            waitFor(id, "onWsOpen");
            http.wsSend(id, c.send);
        }
        const auto error = waitFor(id, "onWsError");
        EXPECT_THAT(error.args.at(1), StartsWith("close_code::error " + c.reason)) << c.url;
        EXPECT_GT(error.args.at(1).size(), std::string("close_code::error ").size()) << c.url;
        std::this_thread::sleep_for(20ms);
        dispatcher.drain();
        EXPECT_TRUE(tablesEmpty()) << c.url;
        int ends = 0;
        for (auto& call : hooks.callsFor(id))
            ends += call.hook == "onWsError" || call.hook == "onWsClose";
        EXPECT_EQ(ends, 1) << c.url;
    }
    freeCertificate(untrusted);
    freeCertificate(wrongHost);
}

TEST_F(HttpWebSocketTest, TerminateClosesEverySocket)
{
    WsEchoServer server;
    std::vector<int> ids;
    for (int i = 0; i < 10; ++i)
        ids.push_back(http.ws(server.url(), 5));
    for (const int id : ids)
        waitFor(id, "onWsOpen");
    const auto start = std::chrono::steady_clock::now();
    http.terminate();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_TRUE(tablesEmpty());
    ASSERT_TRUE(dispatcher.drainUntil([&] { return server.closes().size() == ids.size(); }, 2s));
    for (const auto& close : server.closes())
        EXPECT_EQ(close, (std::pair<int, std::string>{ 1000, "Normal closure" }));
    EXPECT_EQ(http.ws(server.url(), 5), -1);
}

// The processing thread sends while the server pushes and then closes.
class HttpWebSocketConcurrencyTest : public HttpWebSocketTest
{
};

TEST_F(HttpWebSocketConcurrencyTest, SendsRaceTheServersPushAndClose)
{
    WsEchoServer server;
    for (int round = 0; round < 3; ++round) {
        const int id = http.ws(server.url(), 5);
        waitFor(id, "onWsOpen");
        http.wsSend(id, "push:200:close");
        int sent = 0;
        while (http.wsSend(id, "echo" + std::to_string(sent)) && sent < 2000) {
            ++sent;
            dispatcher.drain();
        }
        waitFor(id, "onWsClose");
        EXPECT_TRUE(tablesEmpty());
        int ends = 0, pushed = 0;
        for (auto& call : hooks.callsFor(id)) {
            ends += call.hook == "onWsClose" || call.hook == "onWsError";
            pushed += call.hook == "onWsMessage" && call.args.at(1).starts_with("m");
        }
        EXPECT_EQ(ends, 1);
        EXPECT_EQ(pushed, 200);
    }
}

}
