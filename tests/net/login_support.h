#pragma once

#include "testtls.h"
#include "waitlimit.h"
#include "app/core/eventdispatcher.h"
#include "net/login/loginhttp.h"
#include "script/api/framework/loginapi.h"
#include "script/luainterface.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <httplib.h>
#include <lua.hpp>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace logintest {

using testtls::Identity;

struct SeenRequest
{
    std::string body;
    std::string userAgent;
    std::string contentType;
};

// An HTTPS server on 127.0.0.1 port 0 that answers POST /login.
class HttpsServer
{
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    HttpsServer(const Identity& server, Handler handler) : m_server(server.cert, server.key), m_handler(std::move(handler))
    {
        m_server.Post("/login", [this](const httplib::Request& request, httplib::Response& response) {
            {
                std::lock_guard lock(m_mutex);
                m_seen.push_back({ request.body, request.get_header_value("User-Agent"), request.get_header_value("Content-Type") });
            }
            m_handler(request, response);
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        // Bound and listening already: connections wait in the backlog.
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~HttpsServer()
    {
        m_server.stop();
        m_thread.join();
    }

    uint16_t port() const { return static_cast<uint16_t>(m_port); }
    std::vector<SeenRequest> seen()
    {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }

private:
    httplib::SSLServer m_server;
    Handler m_handler;
    int m_port{ 0 };
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<SeenRequest> m_seen;
};

// A plain TCP peer on 127.0.0.1 port 0 that reads one request per connection
// and answers with the given bytes, or resets the connection after them.
class RawHttpServer
{
public:
    explicit RawHttpServer(std::string reply, bool resetAfter = false) : m_reply(std::move(reply)), m_reset(resetAfter)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t length = sizeof(address);
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        ::listen(m_listener, 8);
        m_thread = std::thread([this] { serve(); });
    }
    ~RawHttpServer()
    {
        m_stop.store(true);
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        m_thread.join();
    }

    uint16_t port() const { return m_port; }
    std::vector<std::string> requests()
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

private:
    void serve()
    {
        while (!m_stop.load()) {
            const int client = ::accept(m_listener, nullptr, nullptr);
            if (client < 0)
                return;
            std::string request;
            char buffer[4096];
            size_t expected = std::string::npos;
            while (expected == std::string::npos || request.size() < expected) {
                const ssize_t got = ::recv(client, buffer, sizeof(buffer), 0);
                if (got <= 0)
                    break;
                request.append(buffer, static_cast<size_t>(got));
                const size_t end = request.find("\r\n\r\n");
                if (expected == std::string::npos && end != std::string::npos) {
                    const size_t at = request.find("Content-Length: ");
                    expected = end + 4 + (at == std::string::npos ? 0 : std::stoul(request.substr(at + 16)));
                }
            }
            {
                std::lock_guard lock(m_mutex);
                m_requests.push_back(request);
            }
            for (size_t sent = 0; sent < m_reply.size();) {
                const ssize_t n = ::send(client, m_reply.data() + sent, m_reply.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += static_cast<size_t>(n);
            }
            if (m_reset) {
                linger hard{ 1, 0 };
                ::setsockopt(client, SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
            }
            ::close(client);
        }
    }

    std::string m_reply;
    bool m_reset;
    int m_listener{ -1 };
    uint16_t m_port{ 0 };
    std::atomic<bool> m_stop{ false };
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<std::string> m_requests;
};

// A script state whose EnterGame handlers note each call as one text:
// "ok|id|session|worlds|characters" or "fail|id|message|code".
class LoginTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_dispatcher.init();
        g_lua.init();
        script::registerLoginApi();
        run("results = {}\n"
            "EnterGame = {\n"
            "  loginSuccess = function(id, s, w, c) results[#results + 1] = table.concat({ 'ok', id, s, w, c }, '|') end,\n"
            "  loginFailed = function(id, m, c) results[#results + 1] = table.concat({ 'fail', id, m, c }, '|') end,\n"
            "}");
        m_ca.make("Test CA", nullptr, nullptr);
        m_server.make("127.0.0.1", &m_ca, "IP:127.0.0.1");
    }

    void TearDown() override
    {
        g_lua.terminate();
    }

    static void run(const std::string& code)
    {
        ASSERT_EQ(luaL_loadbuffer(g_lua.getCurrentState(), code.data(), code.size(), "=test"), 0);
        g_lua.safeCall(0, 0);
    }

    static std::vector<std::string> results()
    {
        lua_State* L = g_lua.getCurrentState();
        std::vector<std::string> out;
        lua_getglobal(L, "results");
        for (int i = 1; i <= static_cast<int>(lua_objlen(L, -1)); ++i) {
            lua_rawgeti(L, -1, i);
            out.emplace_back(lua_tostring(L, -1));
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        return out;
    }

    static void clearResults() { run("results = {}"); }

    // Polls the dispatcher until that many handler calls happened (or 20 s).
    static std::vector<std::string> waitForResults(size_t count)
    {
        const auto deadline = std::chrono::steady_clock::now() + testwait::scaled(std::chrono::seconds(20));
        while (results().size() < count && std::chrono::steady_clock::now() < deadline) {
            g_dispatcher.poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return results();
    }

    LoginHttpConfig config() const
    {
        LoginHttpConfig c;
        c.caCertificates = m_ca.pem();
        c.connectTimeout = std::chrono::seconds(5);
        c.readTimeout = std::chrono::seconds(5);
        c.writeTimeout = std::chrono::seconds(5);
        return c;
    }

    static std::string httpReply(const std::string& statusLine, const std::string& body, const std::string& headers = {})
    {
        return statusLine + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + headers + "\r\n" + body;
    }

    // The JSON body of the one request a raw peer saw.
    static std::string bodyOf(const std::string& request)
    {
        const size_t end = request.find("\r\n\r\n");
        return end == std::string::npos ? std::string() : request.substr(end + 4);
    }

    Identity m_ca;
    Identity m_server;
};

}
