#pragma once

// A loopback HTTPS download host with a CA and a certificate for 127.0.0.1
// made at start; tests add the routes they serve.
#include "testtls.h"
#include "updater/transport.h"

#include <httplib.h>
#include <openssl/ssl.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace updatertest {

struct SeenRequest
{
    std::string path;
    httplib::Headers headers;

    std::string header(const std::string& name) const
    {
        const auto found = headers.find(name);
        return found == headers.end() ? std::string() : found->second;
    }
    bool has(const std::string& name) const { return headers.find(name) != headers.end(); }
};

// The certificate authority and the host's certificate, made once per host.
struct LoopbackIdentity
{
    testtls::Identity ca;
    testtls::Identity server;
    LoopbackIdentity()
    {
        ca.make("Updater Test CA", nullptr, nullptr);
        server.make("127.0.0.1", &ca, "IP:127.0.0.1");
    }
};

class LoopbackHost
{
public:
    using Routes = std::function<void(httplib::Server&)>;

    // maxTls: the highest protocol the host speaks (0: any).
    explicit LoopbackHost(const Routes& routes, int maxTls = 0)
        : m_server(m_identity.server.cert, m_identity.server.key)
    {
        if (maxTls) {
            SSL_CTX_set_security_level(m_server.ssl_context(), 0);
            SSL_CTX_set_min_proto_version(m_server.ssl_context(), 0);
            SSL_CTX_set_max_proto_version(m_server.ssl_context(), maxTls);
        }
        m_server.set_logger([this](const httplib::Request& request, const httplib::Response&) {
            std::lock_guard lock(m_mutex);
            m_seen.push_back({ request.path, request.headers });
        });
        routes(m_server);
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // A stop before the loop runs would be lost and the join would hang.
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackHost()
    {
        m_server.stop();
        m_thread.join();
    }
    LoopbackHost(const LoopbackHost&) = delete;
    LoopbackHost& operator=(const LoopbackHost&) = delete;

    std::string caPem() const { return m_identity.ca.pem(); }
    const LoopbackIdentity& identity() const { return m_identity; }
    std::string root() const { return "https://127.0.0.1:" + std::to_string(m_port) + "/"; }
    std::string url(const std::string& path) const { return root() + path; }
    int port() const { return m_port; }

    std::vector<SeenRequest> seen()
    {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }

private:
    LoopbackIdentity m_identity;
    httplib::SSLServer m_server;
    int m_port{ 0 };
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<SeenRequest> m_seen;
};

// Holds a handler of the loopback host until released, and tells when a
// request has reached it: a peer that goes silent mid-exchange. Released at
// the latest after 20 s, so a host always stops.
struct Holdback
{
    std::atomic<bool> arrived{ false };
    std::atomic<bool> released{ false };

    void hold()
    {
        arrived = true;
        for (int i = 0; i < 2000 && !released; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    bool waitArrived(std::chrono::milliseconds limit = std::chrono::seconds(10)) const
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!arrived && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return arrived;
    }
};

// Releases the holdback when it goes, before the host it is declared after.
struct ReleaseAtEnd
{
    Holdback& holdback;
    ~ReleaseAtEnd() { holdback.released = true; }
};

// A sink that records what it is handed and refuses as told.
struct RecordingSink : qen::updater::Sink
{
    struct Status
    {
        int32_t status;
        int64_t start;
        int64_t total;
    };
    std::vector<Status> statuses;
    std::string body;
    int chunks{ 0 };
    bool acceptStatus{ true };
    int acceptChunks{ -1 };  // chunks to accept before refusing; -1 all
    std::function<bool()> stop;  // asked while the peer is silent
    bool stopped{ false };
    int callsAfterStop{ 0 };

    bool onStatus(int32_t status, int64_t start, int64_t total) override
    {
        callsAfterStop += stopped;
        statuses.push_back({ status, start, total });
        return acceptStatus;
    }
    bool shouldStop() override
    {
        stopped = stopped || (stop && stop());
        return stopped;
    }
    bool onData(const uint8_t* data, size_t length) override
    {
        callsAfterStop += stopped;
        if (acceptChunks >= 0 && chunks >= acceptChunks)
            return false;
        ++chunks;
        body.append(reinterpret_cast<const char*>(data), length);
        return true;
    }
};

} // namespace updatertest
