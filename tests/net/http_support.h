#pragma once

#include "net/http/http.h"
#include "script/luainterface.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httptest {

// Stands in for g_dispatcher: any thread posts, the test thread drains.
class FakeDispatcher
{
public:
    void post(std::function<void()> event);
    Http::Poster poster() { return [this](std::function<void()> event) { post(std::move(event)); }; }
    // Runs what is queued; returns how many ran.
    size_t drain();
    // Drains until the predicate holds or the time is up.
    bool drainUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10));
    // With a count of recorded hook calls, notes the post time
    // (stdext::millis) of every event that called a hook, in order.
    void trackHooks(std::function<size_t()> count) { m_hookCount = std::move(count); }
    const std::vector<int64_t>& hookPostTimes() const { return m_hookPostTimes; }

private:
    std::mutex m_mutex;
    std::deque<std::pair<int64_t, std::function<void()>>> m_queue;
    std::function<size_t()> m_hookCount;
    std::vector<int64_t> m_hookPostTimes;
};

// One recorded hook call: its name and its arguments as text.
struct HookCall
{
    std::string hook;
    std::vector<std::string> args;
    int64_t postTime{ 0 };
};

// A real script state whose g_http hooks append to a list.
class HookRecorder
{
public:
    HookRecorder();
    ~HookRecorder();
    std::vector<HookCall> calls() const;
    size_t count() const;
    std::vector<HookCall> callsOf(const std::string& hook) const;
    std::vector<HookCall> callsFor(int operationId) const;
};

// Drains until the operation's hook call number `index` (0-based) of that
// name came; a failure is reported and an empty call returned.
HookCall waitForHook(FakeDispatcher& dispatcher, const HookRecorder& hooks, int operationId, const std::string& hook,
                     size_t index = 0, std::chrono::milliseconds limit = std::chrono::seconds(10));

// A certificate authority made for one test run, and leaf certificates it signs.
struct TestCertificate
{
    X509* cert{ nullptr };
    EVP_PKEY* key{ nullptr };
};

class TestAuthority
{
public:
    TestAuthority();
    ~TestAuthority();
    std::string pem() const;
    // A server certificate whose subject alternative names are given as
    // "IP:127.0.0.1" or "DNS:name"; the caller owns it.
    TestCertificate issue(const std::string& altNames) const;

private:
    TestCertificate m_ca;
};
void freeCertificate(TestCertificate& certificate);

// A cpp-httplib server on 127.0.0.1 and a port of its own.
class TestServer
{
public:
    TestServer();
    TestServer(const TestCertificate& certificate);
    ~TestServer();
    httplib::Server& server() { return *m_server; }
    // Listens on the numeric address given.
    void start(const std::string& address = "127.0.0.1");
    int port() const { return m_port; }
    std::string url(const std::string& path) const;

private:
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port{ 0 };
    bool m_secure{ false };
    std::string m_host{ "127.0.0.1" };
};

// A bare TCP server that answers every connection with fixed bytes (or
// nothing, holding the socket open until it stops).
class RawServer
{
public:
    // Makes one piece of a streamed reply; false when the reply has ended.
    using Pieces = std::function<bool(std::string& piece)>;
    using PieceSource = std::function<Pieces()>;

    explicit RawServer(std::string reply, bool closeAfterReply = true);
    // The head, then the pieces of a source made for each connection, until
    // the source ends (the server then closes) or the client hangs up.
    RawServer(std::string head, PieceSource makePieces);
    ~RawServer();
    int port() const { return m_port; }
    std::string url(const std::string& path) const;

private:
    void acceptNext();
    void writePieces(const std::shared_ptr<boost::asio::ip::tcp::socket>& socket, Pieces pieces);
    void closeSocket(boost::asio::ip::tcp::socket& socket);

    boost::asio::io_context m_context;
    boost::asio::ip::tcp::acceptor m_acceptor;
    std::vector<std::shared_ptr<boost::asio::ip::tcp::socket>> m_sockets;
    std::string m_reply;
    PieceSource m_makePieces;
    bool m_close;
    int m_port{ 0 };
    std::thread m_thread;
};

// A closed port: bound once, then released.
int closedPort();

std::string gzip(const std::string& data);

// A gzip stream of zeros that never ends: each piece inflates to 1 MiB.
RawServer::Pieces endlessGzip();

}
