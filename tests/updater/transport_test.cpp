#include "loopbackhost.h"
#include "updater/contentrange.h"
#include "updater/httplib/httplibtransport.h"
#include "updater/httpsurl.h"
#include "waitlimit.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace qen::updater;
using updatertest::LoopbackHost;
using updatertest::RecordingSink;

namespace {

std::string gzipped(const std::string& text)
{
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    std::string out(text.size() + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

void routes(httplib::Server& server)
{
    server.Get("/sized", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(std::string(900, 's'), "application/octet-stream");
    });
    server.Get("/unsized", [](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("application/octet-stream", [](size_t, httplib::DataSink& sink) {
            sink.write("abc", 3);
            sink.done();
            return true;
        });
    });
    const auto ranged = [](const char* range) {
        return [range](const httplib::Request&, httplib::Response& response) {
            response.status = 206;
            response.set_header("Content-Range", range);
            response.set_content(std::string(300, 'r'), "application/octet-stream");
        };
    };
    server.Get("/range", ranged("bytes 700-999/1000"));
    server.Get("/range-star", ranged("bytes 700-999/*"));
    server.Get("/range-nohyphen", ranged("bytes 700"));
    server.Get("/range-slashfirst", ranged("bytes 700/1000-999"));
    server.Get("/range-huge", ranged("bytes 1180591620717411303424-9/1180591620717411303424"));
    server.Get("/range-on-200", [](const httplib::Request&, httplib::Response& response) {
        response.set_header("Content-Range", "bytes 700");
        response.set_content(std::string(900, 's'), "application/octet-stream");
    });
    server.Get("/missing", [](const httplib::Request&, httplib::Response& response) {
        response.status = 404;
        response.set_content("not here", "text/plain");
    });
    server.Get("/empty", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("", "application/octet-stream");
    });
    server.Get("/gzip", [](const httplib::Request&, httplib::Response& response) {
        response.set_header("Content-Encoding", "gzip");
        response.set_content(gzipped(std::string(5000, 'z')), "application/octet-stream");
    });
    server.Get("/big", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(std::string(1 << 20, 'b'), "application/octet-stream");
    });
    server.Get("/cut", [](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(100000, "application/octet-stream", [](size_t offset, size_t, httplib::DataSink& sink) {
            if (offset >= 20000)
                return false;  // the peer gives up mid-body
            const std::string chunk(10000, 'c');
            sink.write(chunk.data(), chunk.size());
            return true;
        });
    });
    server.Get("/stall", [](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(1000, "application/octet-stream", [](size_t offset, size_t, httplib::DataSink& sink) {
            if (offset > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(800));
                return false;
            }
            sink.write("0123456789", 10);
            return true;
        });
    });
    server.Get("/hop", [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/hop2", 302); });
    server.Get("/hop2", [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/sized", 301); });
    server.Get("/to-http", [](const httplib::Request&, httplib::Response& response) {
        response.set_redirect("http://127.0.0.1:1/plain", 302);
    });
    server.Get("/to-ftp", [](const httplib::Request&, httplib::Response& response) {
        response.set_redirect("ftp://127.0.0.1/file", 307);
    });
    server.Get("/loop", [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/loop", 302); });
    server.Get(R"(/chain(\d))", [](const httplib::Request& request, httplib::Response& response) {
        const int n = std::stoi(request.matches[1]);
        if (n == 0)
            response.set_content("end", "text/plain");
        else
            response.set_redirect("/chain" + std::to_string(n - 1), 302);
    });
}

class UpdaterTransport : public ::testing::Test
{
protected:
    UpdaterTransport() : host(routes) { options.caPem = host.caPem(); }

    HttpResult get(const std::string& path, RecordingSink& sink, uint64_t resume = 0)
    {
        return makeHttplibTransport(options)->get(host.url(path), resume, sink);
    }

    LoopbackHost host;
    TransportOptions options;
};

TEST_F(UpdaterTransport, HandsStatusAndRangeBeforeTheBody)
{
    const struct
    {
        const char* path;
        int32_t status;
        int64_t start;
        int64_t total;
        size_t bodySize;
    } cases[] = {
        { "sized", 200, -1, 900, 900 },
        { "unsized", 200, -1, -1, 3 },
        { "range", 206, 700, 1000, 300 },
        { "range-star", 206, 700, -1, 300 },
        { "range-nohyphen", 206, -1, -1, 300 },
        { "range-slashfirst", 206, -1, -1, 300 },
        { "range-huge", 206, -1, -1, 300 },
        { "range-on-200", 200, -1, -1, 900 },
        { "empty", 200, -1, 0, 0 },
        { "hop", 200, -1, 900, 900 },
        { "chain5", 200, -1, 3, 3 },
    };
    for (const auto& c : cases) {
        RecordingSink sink;
        const HttpResult result = get(c.path, sink);
        EXPECT_EQ(result.status, c.status) << c.path;
        EXPECT_TRUE(result.complete) << c.path;
        EXPECT_FALSE(result.aborted) << c.path;
        EXPECT_EQ(result.error, "") << c.path;
        ASSERT_EQ(sink.statuses.size(), 1u) << c.path;
        EXPECT_EQ(sink.statuses[0].status, c.status) << c.path;
        EXPECT_EQ(sink.statuses[0].start, c.start) << c.path;
        EXPECT_EQ(sink.statuses[0].total, c.total) << c.path;
        EXPECT_EQ(sink.body.size(), c.bodySize) << c.path;
        if (c.bodySize == 0) {
            EXPECT_EQ(sink.chunks, 0) << c.path;
        }
    }
}

TEST_F(UpdaterTransport, SendsOnlyItsOwnHeaderLines)
{
    RecordingSink whole;
    RecordingSink resumed;
    get("sized", whole, 0);
    get("sized", resumed, 700);
    const auto seen = host.seen();
    ASSERT_EQ(seen.size(), 2u);
    for (const auto& request : seen) {
        EXPECT_EQ(request.header("User-Agent"), "Quennith74-Updater/1");
        EXPECT_EQ(request.header("Accept-Encoding"), "identity");
    }
    EXPECT_FALSE(seen[0].has("Range"));
    EXPECT_EQ(seen[1].header("Range"), "bytes=700-");
}

TEST_F(UpdaterTransport, RefusalsAndCancels)
{
    RecordingSink refusing;
    refusing.acceptStatus = false;
    HttpResult result = get("missing", refusing);
    EXPECT_EQ(result.status, 404);
    EXPECT_TRUE(result.aborted);
    EXPECT_FALSE(result.complete);
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(refusing.chunks, 0);
    ASSERT_EQ(refusing.statuses.size(), 1u);
    EXPECT_EQ(refusing.statuses[0].total, -1);

    // A cancel takes effect at the next chunk.
    RecordingSink cancelling;
    cancelling.acceptChunks = 1;
    result = get("big", cancelling);
    EXPECT_TRUE(result.aborted);
    EXPECT_FALSE(result.complete);
    EXPECT_EQ(cancelling.chunks, 1);
    EXPECT_LT(cancelling.body.size(), size_t{ 1 } << 20);

    // Content codings are not undone: the sink sees the bytes sent.
    RecordingSink encoded;
    result = get("gzip", encoded);
    EXPECT_TRUE(result.complete);
    EXPECT_EQ(encoded.body, gzipped(std::string(5000, 'z')));
}

TEST_F(UpdaterTransport, RedirectsStayOnHttps)
{
    // To another scheme: the sink sees the redirect itself.
    for (const char* path : { "to-http", "to-ftp" }) {
        RecordingSink sink;
        const HttpResult result = get(path, sink);
        ASSERT_EQ(sink.statuses.size(), 1u) << path;
        EXPECT_EQ(sink.statuses[0].status, result.status) << path;
        EXPECT_TRUE(result.status == 302 || result.status == 307) << path;
        EXPECT_EQ(result.error, "") << path;
    }
    const size_t before = host.seen().size();
    RecordingSink looping;
    const HttpResult loop = get("loop", looping);
    EXPECT_EQ(loop.error, "request " + std::to_string(static_cast<int>(httplib::Error::ExceedRedirectCount)));
    EXPECT_TRUE(looping.statuses.empty());
    EXPECT_EQ(host.seen().size() - before, 6u);
    // Too many redirects is a failed request: no status of its own.
    EXPECT_EQ(loop.status, 0);
    RecordingSink chain;
    const HttpResult six = get("chain6", chain);
    EXPECT_EQ(six.error.rfind("request ", 0), 0u);
    EXPECT_EQ(six.status, 0);
    EXPECT_TRUE(chain.statuses.empty());
}

// The peer goes silent where a read would block for the whole receive
// time-out: a cancel asked for meanwhile ends the exchange at once, and the
// sink hears nothing more of it.
TEST(UpdaterTransportCancel, EndsAnExchangeThePeerKeepsWaiting)
{
    updatertest::Holdback holdback;
    LoopbackHost host([&holdback](httplib::Server& server) {
        server.Get("/hung", [&holdback](const httplib::Request&, httplib::Response& response) {
            holdback.hold();
            response.set_content("late", "text/plain");
        });
        server.Get("/stalled", [&holdback](const httplib::Request&, httplib::Response& response) {
            response.set_content_provider(1000, "application/octet-stream",
                                          [&holdback](size_t offset, size_t, httplib::DataSink& sink) {
                                              if (offset > 0) {
                                                  holdback.hold();
                                                  return false;
                                              }
                                              sink.write("0123456789", 10);
                                              return true;
                                          });
        });
        server.Get("/fine", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("fine", "text/plain");
        });
    });
    // A peer that takes the connection and never says a word: the TLS
    // handshake waits.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    std::thread mute([&] {
        const int peer = ::accept(listener, nullptr, nullptr);
        holdback.hold();
        if (peer >= 0)
            ::close(peer);
    });
    struct Release
    {
        updatertest::Holdback& holdback;
        std::thread& mute;
        int listener;
        ~Release()
        {
            holdback.released = true;
            ::shutdown(listener, SHUT_RDWR);
            mute.join();
            ::close(listener);
        }
    } release{ holdback, mute, listener };

    TransportOptions options;
    options.caPem = host.caPem();
    const auto transport = makeHttplibTransport(options);
    const struct
    {
        const char* name;
        std::string url;
        size_t statuses;
        std::string body;
    } cases[] = {
        { "silent handshake", "https://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/x", 0, "" },
        { "hung header", host.url("hung"), 0, "" },
        { "stalled body", host.url("stalled"), 1, "0123456789" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        holdback.arrived = false;
        std::atomic<bool> cancel{ false };
        std::chrono::steady_clock::time_point cancelledAt;
        RecordingSink sink;
        // The stall starts once the body's first bytes are in: on a busy
        // machine the cancel may otherwise come before they are handed on.
        sink.stop = [&cancel, &sink, &c] { return cancel.load() && sink.body.size() >= c.body.size(); };
        std::thread user([&] {
            holdback.waitArrived();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            cancelledAt = std::chrono::steady_clock::now();
            cancel = true;
        });
        const HttpResult result = transport->get(c.url, 0, sink);
        const auto returnedAt = std::chrono::steady_clock::now();
        user.join();
        EXPECT_TRUE(holdback.arrived);
        EXPECT_TRUE(result.aborted);
        EXPECT_FALSE(result.complete);
        EXPECT_EQ(result.error, "");
        EXPECT_EQ(sink.statuses.size(), c.statuses);
        EXPECT_EQ(sink.body, c.body);
        EXPECT_EQ(sink.callsAfterStop, 0);
        EXPECT_LT(returnedAt - cancelledAt, testwait::scaled(std::chrono::milliseconds(1000)));

        // The next request goes through as if nothing had happened.
        RecordingSink next;
        EXPECT_TRUE(transport->get(host.url("fine"), 0, next).complete);
        EXPECT_EQ(next.body, "fine");
    }
}

TEST_F(UpdaterTransport, BadAddressesMakeNoConnection)
{
    const std::string longHost(256, 'h');
    const std::string addresses[] = {
        "http://127.0.0.1:" + std::to_string(host.port()) + "/sized",
        "ftp://127.0.0.1/sized",
        "127.0.0.1/sized",
        "",
        "https://",
        "https://" + longHost + "/x",
        "https://127.0.0.1:0/x",
        "https://127.0.0.1:99999/x",
        "https://127.0.0.1/" + std::string(2049, 'p'),
        "https://user@127.0.0.1/x",
    };
    for (const auto& address : addresses) {
        RecordingSink sink;
        const HttpResult result = makeHttplibTransport(options)->get(address, 0, sink);
        EXPECT_EQ(result.error, "bad url") << address;
        EXPECT_EQ(result.status, 0) << address;
        EXPECT_TRUE(sink.statuses.empty()) << address;
    }
    EXPECT_TRUE(host.seen().empty());
    HttpsUrl url;
    EXPECT_TRUE(parseHttpsUrl("https://" + std::string(255, 'h') + "/x", url));
    ASSERT_TRUE(parseHttpsUrl("HTTPS://[::1]:8443?q=1", url));
    EXPECT_EQ(url.host, "::1");
    EXPECT_EQ(url.port, 8443);
    EXPECT_EQ(url.target, "/?q=1");
}

TEST_F(UpdaterTransport, FailuresOfThePeer)
{
    // Cut mid-body: the status came, the body did not finish.
    RecordingSink cut;
    HttpResult result = get("cut", cut);
    EXPECT_EQ(result.status, 200);
    EXPECT_FALSE(result.complete);
    EXPECT_EQ(result.error.rfind("read ", 0), 0u) << result.error;

    // A peer that stalls past the receive time-out.
    options.receiveMs = 200;
    RecordingSink stalled;
    result = get("stall", stalled);
    EXPECT_FALSE(result.complete);
    EXPECT_EQ(result.error.rfind("read ", 0), 0u) << result.error;

    // An authority we do not trust.
    updatertest::LoopbackIdentity stranger;
    options.caPem = stranger.ca.pem();
    RecordingSink untrusted;
    result = get("sized", untrusted);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.error.rfind("request ", 0), 0u) << result.error;
    EXPECT_TRUE(untrusted.statuses.empty());
}

TEST(UpdaterTransportTls, RefusesAHostBelowTls12)
{
    LoopbackHost old(routes, TLS1_1_VERSION);
    TransportOptions options;
    options.caPem = old.caPem();
    RecordingSink sink;
    const HttpResult result = makeHttplibTransport(options)->get(old.url("sized"), 0, sink);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.error.rfind("request ", 0), 0u) << result.error;
    EXPECT_TRUE(sink.statuses.empty());
}

TEST(UpdaterContentRange, ReadsTheRangeRules)
{
    const struct
    {
        const char* header;
        int64_t start;
        int64_t total;
    } cases[] = {
        { "bytes 700-999/1000", 700, 1000 },
        { "bytes 700-999/*", 700, -1 },
        { "bytes 0-0/9223372036854775807", 0, 9223372036854775807 },
        { "bytes 7x-9/10y", 7, 10 },
        { "bytes -9/10", 0, 10 },
        { "bytes 700", -1, -1 },
        { "bytes 700/1000-9", -1, -1 },
        { "bytes 700-999", -1, -1 },
        { "Bytes 700-999/1000", -1, -1 },
        { "items 0-1/2", -1, -1 },
        { "", -1, -1 },
        { "bytes 1180591620717411303424-1/2", -1, 2 },
        { "bytes 1-2/1180591620717411303424", 1, -1 },
    };
    for (const auto& c : cases) {
        int64_t start = 5;
        int64_t total = 5;
        parseContentRange(c.header, start, total);
        EXPECT_EQ(start, c.start) << c.header;
        EXPECT_EQ(total, c.total) << c.header;
    }
}

} // namespace

namespace {

// Sets or clears an environment variable for a scope.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        m_had = std::getenv(name) != nullptr;
        if (value.empty())
            ::unsetenv(name);
        else
            ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (m_had)
            ::setenv(m_name, m_old.c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    std::string m_old;
    bool m_had{ false };
};

// A certificate folder as OpenSSL looks it up: "<subject hash>.0".
void writeHashed(const std::filesystem::path& folder, const testtls::Identity& ca)
{
    char name[16];
    std::snprintf(name, sizeof name, "%08lx.0", X509_NAME_hash(X509_get_subject_name(ca.cert)));
    std::ofstream(folder / name) << ca.pem();
}

} // namespace

// Without a CA of its own the transport trusts the system's store: the
// certificate folder, or the bundle file where there is no folder.
TEST(UpdaterTransportTls, TrustsTheSystemStore)
{
    LoopbackHost host(routes);
    updatertest::LoopbackIdentity stranger;
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("qen-transport-store-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "trusted");
    std::filesystem::create_directories(root / "others");
    writeHashed(root / "trusted", host.identity().ca);
    writeHashed(root / "others", stranger.ca);
    std::ofstream(root / "bundle.pem") << host.caPem();

    struct Case
    {
        const char* what;
        std::string dir;
        std::string file;
        bool trusted;
    };
    const Case cases[] = {
        { "folder holding the host's CA", (root / "trusted").string(), "", true },
        { "folder of other CAs", (root / "others").string(), "", false },
        // The folder wins over a bundle when both are named.
        { "other CAs' folder beside a bundle", (root / "others").string(), (root / "bundle.pem").string(), false },
        { "no folder, the bundle", (root / "missing").string(), (root / "bundle.pem").string(), true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedEnv dir("SSL_CERT_DIR", c.dir);
        ScopedEnv file("SSL_CERT_FILE", c.file);
        RecordingSink sink;
        const HttpResult result = makeHttplibTransport()->get(host.url("sized"), 0, sink);
        EXPECT_EQ(result.complete, c.trusted) << result.error;
        EXPECT_EQ(result.status, c.trusted ? 200 : 0);
    }
    std::filesystem::remove_all(root);
}

// One transport keeps its client per host: a refused, a cancelled, a cut and
// a redirected exchange leave nothing behind for the next request.
TEST_F(UpdaterTransport, ReusedAcrossRequests)
{
    const auto transport = makeHttplibTransport(options);
    for (const char* path : { "missing", "big", "cut", "hop", "sized" }) {
        SCOPED_TRACE(path);
        RecordingSink first;
        first.acceptStatus = std::string(path) != "missing";
        first.acceptChunks = std::string(path) == "big" ? 1 : -1;
        transport->get(host.url(path), 0, first);

        RecordingSink next;
        const HttpResult result = transport->get(host.url("sized"), 0, next);
        EXPECT_TRUE(result.complete) << result.error;
        EXPECT_EQ(result.status, 200);
        EXPECT_EQ(next.body, std::string(900, 's'));
    }
    // Resuming on the same client still sends its range.
    RecordingSink resumed;
    transport->get(host.url("sized"), 0, resumed);
    transport->get(host.url("sized"), 700, resumed);
    EXPECT_EQ(host.seen().back().header("Range"), "bytes=700-");
}
