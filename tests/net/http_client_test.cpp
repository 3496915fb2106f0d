#include "http_support.h"

#include "app/core/crypt.h"
#include "net/http/gzipbody.h"
#include "net/http/httptransport.h"
#include "script/luainterface.h"

#include <gmock/gmock.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

using namespace httptest;
using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

class HttpClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server.server().Get("/ok", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hello", "text/plain");
        });
        server.server().Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("nope", "text/plain");
        });
        server.server().Get("/headers", [](const httplib::Request& req, httplib::Response& res) {
            std::string text;
            for (const auto& [name, value] : req.headers)
                text += name + ": " + value + "\n";
            res.set_content(text, "text/plain");
        });
        server.server().Post("/headers", [](const httplib::Request& req, httplib::Response& res) {
            std::string text;
            for (const auto& [name, value] : req.headers)
                text += name + ": " + value + "\n";
            res.set_content(text + "body=" + req.body, "text/plain");
        });
        server.server().Get(R"(/r/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            const int left = std::stoi(req.matches[1]);
            res.set_redirect(left == 0 ? "/ok" : "/r/" + std::to_string(left - 1));
        });
        server.server().Get("/gz", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Content-Encoding", "gzip");
            res.set_content(gzip(std::string(5000, 'z') + "end"), "application/octet-stream");
        });
        server.server().Get(R"(/bytes/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(std::string(std::stoul(req.matches[1]), 'b'), "application/octet-stream");
        });
        server.server().Get("/slow", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(1000, "application/octet-stream",
                                     [](size_t offset, size_t, httplib::DataSink& sink) {
                                         std::this_thread::sleep_for(30ms);
                                         sink.write(std::string(100, 's').data(), 100);
                                         (void)offset;
                                         return true;
                                     });
        });
        server.server().Get("/slowchunked", [](const httplib::Request&, httplib::Response& res) {
            auto sent = std::make_shared<int>(0);
            res.set_chunked_content_provider("application/octet-stream", [sent](size_t, httplib::DataSink& sink) {
                std::this_thread::sleep_for(20ms);
                sink.write("chunk", 5);
                if (++*sent == 8)
                    sink.done();
                return true;
            });
        });
        server.start();
        http.init();
        dispatcher.trackHooks([this] { return hooks.count(); });
    }

    void TearDown() override
    {
        http.terminate();
        dispatcher.drain();
    }

    HookCall waitFor(int id, const std::string& hook, std::chrono::milliseconds limit = 10s)
    {
        return waitForHook(dispatcher, hooks, id, hook, 0, limit);
    }

    FakeDispatcher dispatcher;
    HookRecorder hooks;
    TestServer server;
    Http http{ dispatcher.poster() };
};

TEST_F(HttpClientTest, IdsCountFromOneAndRefusedStartsUseNone)
{
    Http stopped(dispatcher.poster());
    const struct
    {
        std::function<int()> start;
        const char* line;
    } refused[] = {
        { [&] { return stopped.get("http://127.0.0.1:1/a", 1); }, "Http::get called while the client is not running (http://127.0.0.1:1/a)" },
        { [&] { return stopped.post("http://127.0.0.1:1/b", "x=1", 1, false, false); }, "Http::post called while the client is not running (http://127.0.0.1:1/b)" },
        { [&] { return stopped.download("http://127.0.0.1:1/c", "c", 1); }, "Http::download called while the client is not running (http://127.0.0.1:1/c)" },
        { [&] { return stopped.downloadMax("http://127.0.0.1:1/d", "d", 1, 10); }, "Http::download called while the client is not running (http://127.0.0.1:1/d)" },
        { [&] { return stopped.post("http://127.0.0.1:1/e", "", 1, true, false); }, "Invalid post request for http://127.0.0.1:1/e, empty data, use get instead" },
        { [&] { return http.post(server.url("/ok"), "", 1, true, false); }, "Invalid post request for " },
    };
    for (const auto& c : refused) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(c.start(), -1) << c.line;
        EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr(c.line));
    }
    EXPECT_EQ(http.get(server.url("/ok"), 5), 1);
    EXPECT_EQ(http.get(server.url("/ok"), 5), 2);
    // The two requests may finish in either order.
    waitFor(1, "onGet");
    waitFor(2, "onGet");
    EXPECT_EQ(hooks.callsOf("onGet").size(), 2u);
    EXPECT_EQ(http.operationCount(), 0u);
}

TEST_F(HttpClientTest, RequestTimeoutsAndHeaders)
{
    // Requests finish on the transport thread and leave the table: the slow
    // reply keeps them there while their arguments are read.
    auto requestOf = [&](int id) {
        const auto operation = http.findOperation(id);
        return operation ? operation->request : nullptr;
    };
    http.setUserAgent("Agent/1");
    const int quick = http.get(server.url("/slow"), 0);
    ASSERT_NE(requestOf(quick), nullptr);
    EXPECT_EQ(requestOf(quick)->connectTimeout, 2s);
    EXPECT_EQ(requestOf(quick)->transferTimeout, 1800s);
    EXPECT_EQ(requestOf(quick)->maxRedirects, 5);
    http.setEnableTimeOutOnReadWrite(true);
    const int limited = http.get(server.url("/slow"), 7);
    ASSERT_NE(requestOf(limited), nullptr);
    EXPECT_EQ(requestOf(limited)->connectTimeout, 7s);
    EXPECT_EQ(requestOf(limited)->transferTimeout, 7s);
    waitFor(quick, "onGet");
    waitFor(limited, "onGet");

    // A case twin of User-Agent replaces its value; twins of one name give one header.
    http.addCustomHeader("user-agent", "Custom/2");
    http.addCustomHeader("X-Twin", "a");
    http.addCustomHeader("x-twin", "a");
    http.addCustomHeader("content-type", "text/custom");
    const auto args = http.createRequest(server.url("/headers"), "GET", 5);
    EXPECT_EQ(args->headers.size(), 3u);
    EXPECT_EQ(args->headers.begin()->first, "content-type");
    const int got = http.get(server.url("/headers"), 5);
    const std::string seen = waitFor(got, "onGet").args[3];
    EXPECT_THAT(seen, HasSubstr("User-Agent: Custom/2\n"));
    EXPECT_THAT(seen, Not(HasSubstr("Agent/1")));
    EXPECT_EQ(seen.find("X-Twin: a"), seen.rfind("X-Twin: a")) << seen;

    // POST's Content-Type wins over a custom one of any case.
    const int posted = http.post(server.url("/headers"), "{\"a\":1}", 5, true, false);
    const auto post = waitFor(posted, "onPost");
    EXPECT_EQ(post.args[2], "");
    // The name keeps the spelling it was first entered with.
    EXPECT_THAT(post.args[3], HasSubstr("content-type: application/json\n"));
    EXPECT_THAT(post.args[3], Not(HasSubstr("text/custom")));
    EXPECT_THAT(post.args[3], HasSubstr("body={\"a\":1}"));
    http.removeCustomHeader("Content-Type");
    http.removeCustomHeader("content-type");
    const int form = http.post(server.url("/headers"), "a=1", 5, false, false);
    EXPECT_THAT(waitFor(form, "onPost").args[3], HasSubstr("Content-Type: application/x-www-form-urlencoded\n"));
}

TEST_F(HttpClientTest, CompletionErrorTexts)
{
    const int port = closedPort();
    const struct
    {
        std::string url;
        std::string error;
        std::string body;
    } cases[] = {
        { server.url("/ok"), "", "hello" },
        { server.url("/missing"), "http_status::404", "nope" },
        { server.url("/r/4"), "", "hello" },
        { server.url("/r/5"), "Too many redirects (6)", "" },
        { server.url("/gz"), "", std::string(5000, 'z') + "end" },
        { "http://127.0.0.1:" + std::to_string(port) + "/x", "Could not connect to 127.0.0.1:" + std::to_string(port), "" },
    };
    for (const auto& c : cases) {
        const int id = http.get(c.url, 5);
        const auto done = waitFor(id, "onGet");
        ASSERT_EQ(done.args.size(), 4u) << c.url;
        EXPECT_EQ(done.args[1], c.url);
        if (c.error.empty())
            EXPECT_EQ(done.args[2], "") << c.url;
        else
            EXPECT_THAT(done.args[2], StartsWith(c.error)) << c.url;
        EXPECT_EQ(done.args[3], c.body) << c.url;
    }
}

// An address in the URL, of either family, is connected to as it stands.
TEST_F(HttpClientTest, AddressesOfBothFamiliesAreReached)
{
    TestServer v6;
    v6.server().Get("/host", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(req.get_header_value("Host"), "text/plain");
    });
    v6.start("::1");
    server.server().Get("/host", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(req.get_header_value("Host"), "text/plain");
    });
    for (const TestServer* target : { &server, &v6 }) {
        const std::string url = target->url("/host");
        const auto done = waitFor(http.get(url, 5), "onGet");
        EXPECT_EQ(done.args[2], "") << url;
        EXPECT_EQ("http://" + done.args[3] + "/host", url);
    }
}

TEST_F(HttpClientTest, SecretHeadersStayWithTheirOrigin)
{
    TestServer other;
    other.server().Get("/headers", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(req.get_header_value("Authorization") + "|" + req.get_header_value("X-Keep"), "text/plain");
    });
    other.start();
    server.server().Get("/away", [&](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(other.url("/headers"));
    });
    http.addCustomHeader("Authorization", "Bearer secret");
    http.addCustomHeader("X-Keep", "kept");
    EXPECT_EQ(waitFor(http.get(server.url("/away"), 5), "onGet").args[3], "|kept");
    EXPECT_EQ(waitFor(http.get(other.url("/headers"), 5), "onGet").args[3], "Bearer secret|kept");
}

TEST_F(HttpClientTest, ProgressIsThrottledAndEndsWithTheCompletion)
{
    const int id = http.get(server.url("/slow"), 5);
    waitFor(id, "onGet");
    std::vector<int> percents;
    std::vector<int64_t> times;
    bool completed = false;
    const auto& postTimes = dispatcher.hookPostTimes();
    const auto all = hooks.calls();
    ASSERT_EQ(all.size(), postTimes.size());
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i].hook == "onGet")
            completed = true;
        if (all[i].hook != "onGetProgress")
            continue;
        EXPECT_FALSE(completed) << "progress after the completion";
        percents.push_back(std::stoi(all[i].args[2]));
        times.push_back(postTimes[i]);
    }
    // The 100 % event is posted but dropped when the completion got there first.
    ASSERT_FALSE(percents.empty());
    for (size_t i = 1; i < percents.size(); ++i) {
        EXPECT_GE(percents[i], percents[i - 1]);
        if (percents[i] != 100) {
            EXPECT_GE(times[i] - times[i - 1], 100) << "events " << i - 1 << " and " << i;
        }
    }
    EXPECT_LT(percents.size(), 10u);

    // Without an announced total every report is 0 %.
    const int chunked = http.get(server.url("/slowchunked"), 5);
    EXPECT_EQ(waitFor(chunked, "onGet").args[3], "chunkchunkchunkchunkchunkchunkchunkchunk");
    for (auto& call : hooks.callsFor(chunked))
        if (call.hook == "onGetProgress") {
            EXPECT_EQ(call.args[2], "0");
        }
}

TEST_F(HttpClientTest, CancelGivesOneCanceledCompletion)
{
    RawServer stalled("");
    const int id = http.get(stalled.url("/never"), 5);
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(http.cancel(id));
    EXPECT_TRUE(http.cancel(id));
    EXPECT_TRUE(http.cancel(999));
    EXPECT_EQ(waitFor(id, "onGet", 2s).args[2], "canceled");
    std::this_thread::sleep_for(50ms);
    dispatcher.drain();
    const auto calls = hooks.callsFor(id);
    ASSERT_EQ(calls.size(), 1u);
}

TEST_F(HttpClientTest, TransferTimeOutOnlyWhenEnabled)
{
    RawServer partial("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly some", false);
    http.setEnableTimeOutOnReadWrite(true);
    const int id = http.get(partial.url("/"), 1);
    EXPECT_EQ(waitFor(id, "onGet", 5s).args[2], "transfer timed out");
}

TEST_F(HttpClientTest, DownloadLimits)
{
    const struct
    {
        const char* path;
        int maxBytes;
        const char* error;
    } cases[] = {
        { "/bytes/2000", 1000, "http_error::too_large" },
        { "/bytes/500", 0, "http_error::too_large" },
        { "/bytes/500", -5, "http_error::too_large" },
        { "/bytes/500", 1000, "" },
    };
    for (const auto& c : cases) {
        const int id = http.downloadMax(server.url(c.path), "f.bin", 5, c.maxBytes);
        const auto done = waitFor(id, "onDownload");
        ASSERT_EQ(done.args.size(), 5u);
        EXPECT_EQ(done.args[2], c.error) << c.path << " " << c.maxBytes;
        EXPECT_EQ(done.args[3], "f.bin");
        if (*c.error) {
            EXPECT_EQ(done.args[4], "0");
            EXPECT_EQ(http.findOperation(id), nullptr);
        } else {
            EXPECT_EQ(done.args[4], Crypt::crc32(std::string(500, 'b'), false));
            EXPECT_EQ(http.getFile("f.bin")->response, std::string(500, 'b'));
        }
    }
}

TEST_F(HttpClientTest, DownloadCapCountsRestartedRuns)
{
    RawServer stalled("");
    const int id = http.downloadMax(stalled.url("/legs"), "legs", 5, 1000);
    auto progress = http.findOperation(id)->request->onProgress;
    // Each run stays under the limit; together they pass it.
    EXPECT_TRUE(progress(600, 0));
    EXPECT_TRUE(progress(0, 0));
    EXPECT_FALSE(progress(500, 0));
    EXPECT_FALSE(progress(1, 0)) << "once exceeded, always exceeded";
    http.cancel(id);
    const auto done = waitFor(id, "onDownload", 2s);
    EXPECT_EQ(done.args[2], "http_error::too_large");
    EXPECT_EQ(done.args[4], "0");
}

TEST_F(HttpClientTest, DownloadsTableNames)
{
    const int first = http.download(server.url("/bytes/3"), "/a.png", 5);
    const auto done = waitFor(first, "onDownload");
    EXPECT_EQ(done.args[2], "");
    EXPECT_EQ(done.args[3], "/a.png");
    EXPECT_EQ(done.args[4], Crypt::crc32("bbb", false));
    ASSERT_NE(http.getFile("a.png"), nullptr);
    EXPECT_EQ(http.getFile("/a.png"), http.getFile("a.png"));
    EXPECT_EQ(http.getFile("a.png")->response, "bbb");

    // A failed download leaves the earlier entry; the body's checksum is still reported.
    const int missing = http.download(server.url("/missing"), "a.png", 5);
    const auto failed = waitFor(missing, "onDownload");
    EXPECT_EQ(failed.args[2], "http_status::404");
    EXPECT_EQ(failed.args[4], Crypt::crc32("nope", false));
    EXPECT_EQ(http.getFile("a.png")->response, "bbb");
    const int lost = http.download(server.url("/missing"), "b.png", 5);
    waitFor(lost, "onDownload");
    EXPECT_EQ(http.getFile("b.png"), nullptr);

    const int doubled = http.download(server.url("/bytes/4"), "//a.png", 5);
    waitFor(doubled, "onDownload");
    EXPECT_EQ(http.getFile("a.png")->response, "bbb");
    ASSERT_NE(http.getFile("//a.png"), nullptr);
    EXPECT_EQ(http.getFile("//a.png")->response, "bbbb");
}

// Zeros deflated a chunk at a time: a small body that inflates to a lot.
std::string zerosCompressed(size_t size, int windowBits)
{
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    const std::string zeros(1u << 20, '\0');
    std::string out;
    char chunk[1u << 16];
    size_t left = size;
    int flush = Z_NO_FLUSH;
    do {
        const size_t take = std::min(left, zeros.size());
        left -= take;
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        stream.avail_in = static_cast<uInt>(take);
        do {
            stream.next_out = reinterpret_cast<Bytef*>(chunk);
            stream.avail_out = sizeof(chunk);
            deflate(&stream, flush);
            out.append(chunk, sizeof(chunk) - stream.avail_out);
        } while (stream.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&stream);
    return out;
}

TEST(HttpGzipBody, InflatesOnlyUpToTheLimit)
{
    constexpr size_t MiB = 1u << 20;
    const struct
    {
        const char* name;
        size_t size;
        int windowBits;
        size_t limit;
        bool inflated;
    } cases[] = {
        { "gzip under the limit", 5000, 15 + 16, 5001, true },
        { "gzip at the limit", 5000, 15 + 16, 5000, true },
        { "gzip one byte over", 5000, 15 + 16, 4999, false },
        { "zlib at the limit", 3 * MiB, 15, 3 * MiB, true },
        { "zlib over the limit", 3 * MiB, 15, 3 * MiB - 1, false },
        { "small gzip of many zeros", 300 * MiB, 15 + 16, 4 * MiB, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string compressed = zerosCompressed(c.size, c.windowBits);
        std::string body = compressed;
        ASSERT_EQ(qen::net::inflateHttpBody(body, c.limit), c.inflated);
        if (c.inflated)
            EXPECT_EQ(body, std::string(c.size, '\0'));
        else
            EXPECT_EQ(body, compressed);
    }
}

TEST_F(HttpClientTest, BadPeersEndInOneCompletionWithAnError)
{
    RawServer bogusLength("HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\nabc");
    RawServer brokenChunks("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n");
    RawServer closesMidBody("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\nabc");
    RawServer notHttp("SSH-2.0-OpenSSH\r\n\r\n");
    const std::string urls[] = {
        "http://127.0.0.1:99999/x",
        "http//127.0.0.1/x",
        "ftp://127.0.0.1/x",
        "http://bad host/x",
        "http://127.0.0.1:" + std::to_string(server.port()) + "/a b",
        bogusLength.url("/"),
        brokenChunks.url("/"),
        closesMidBody.url("/"),
        notHttp.url("/"),
        "https://127.0.0.1:" + std::to_string(server.port()) + "/ok",
    };
    for (const auto& url : urls) {
        const int id = http.get(url, 2);
        const auto done = waitFor(id, "onGet");
        EXPECT_NE(done.args.at(2), "") << url;
        std::this_thread::sleep_for(20ms);
        dispatcher.drain();
        int completions = 0;
        for (auto& call : hooks.callsFor(id))
            completions += call.hook == "onGet";
        EXPECT_EQ(completions, 1) << url;
    }
}

TEST_F(HttpClientTest, TerminateAbandonsRequestsInFlight)
{
    RawServer stalled("");
    const int slow = http.get(stalled.url("/"), 30);
    const int queued = http.download(stalled.url("/"), "q", 30);
    std::this_thread::sleep_for(30ms);
    const auto start = std::chrono::steady_clock::now();
    http.terminate();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    http.terminate();
    EXPECT_EQ(http.operationCount(), 0u);
    EXPECT_EQ(http.get(server.url("/ok"), 1), -1);
    dispatcher.drain();
    for (const int id : { slow, queued })
        for (auto& call : hooks.callsFor(id))
            EXPECT_EQ(call.args.at(2), "canceled") << call.hook;
    EXPECT_EQ(http.getFile("q"), nullptr);
}

TEST_F(HttpClientTest, ManyDownloadsStayWithinTheProgressRate)
{
    std::vector<int> ids;
    for (int i = 0; i < 10; ++i)
        ids.push_back(http.download(server.url("/slow"), "slow" + std::to_string(i), 10));
    ASSERT_TRUE(dispatcher.drainUntil([&] { return hooks.callsOf("onDownload").size() == ids.size(); }, 20s));
    const auto all = hooks.calls();
    const auto& postTimes = dispatcher.hookPostTimes();
    ASSERT_EQ(all.size(), postTimes.size());
    for (const int id : ids) {
        std::vector<int64_t> times;
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i].hook == "onDownloadProgress" && all[i].args[0] == std::to_string(id) && all[i].args[2] != "100")
                times.push_back(postTimes[i]);
        for (size_t i = 1; i < times.size(); ++i)
            EXPECT_GE(times[i] - times[i - 1], 100) << "operation " << id;
    }
}

class HttpsClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        http.init(std::make_shared<qen::net::HttpTransport>(authority.pem()));
        plain.server().Get("/ok", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("plain", "text/plain");
        });
        plain.start();
    }

    void TearDown() override { http.terminate(); }

    std::string fetch(TestServer& tls, const std::string& path)
    {
        const int id = http.get(tls.url(path), 5);
        std::string error = "none";
        dispatcher.drainUntil([&] {
            for (auto& call : hooks.callsFor(id))
                if (call.hook == "onGet") {
                    error = call.args[2] + "|" + call.args[3];
                    return true;
                }
            return false;
        });
        return error;
    }

    static void serve(TestServer& tls)
    {
        tls.server().Get("/ok", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("secure", "text/plain");
        });
        tls.start();
    }

    TestAuthority authority;
    FakeDispatcher dispatcher;
    HookRecorder hooks;
    TestServer plain;
    Http http{ dispatcher.poster() };
};

TEST_F(HttpsClientTest, TrustedCertificateForTheAddress)
{
    auto leaf = authority.issue("IP:127.0.0.1");
    TestServer tls(leaf);
    serve(tls);
    tls.server().Get("/down", [&](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(plain.url("/ok"));
    });
    EXPECT_EQ(fetch(tls, "/ok"), "|secure");
    EXPECT_THAT(fetch(tls, "/down"), StartsWith("Redirect from https to http refused"));
    freeCertificate(leaf);
}

TEST_F(HttpsClientTest, WrongHostOrUntrustedCertificateIsRefused)
{
    TestAuthority stranger;
    auto wrongHost = authority.issue("DNS:other.example");
    auto untrusted = stranger.issue("IP:127.0.0.1");
    for (auto* leaf : { &wrongHost, &untrusted }) {
        TestServer tls(*leaf);
        serve(tls);
        EXPECT_THAT(fetch(tls, "/ok"), StartsWith("TLS handshake failed"));
        freeCertificate(*leaf);
    }
}

}
