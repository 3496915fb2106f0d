#include "http_support.h"
#include "heappeak.h"

#include "app/core/crypt.h"
#include "net/http/httptransport.h"
#include "net/http/responsebody.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

using namespace httptest;
using namespace std::chrono_literals;
using ::testing::HasSubstr;

namespace {

constexpr uint64_t Cap = 32u << 20;

const char* const ChunkedGzipHead =
    "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";

// Chunk framing around another source's pieces.
RawServer::Pieces chunked(RawServer::Pieces pieces)
{
    return [pieces = std::move(pieces)](std::string& piece) {
        std::string data;
        if (!pieces(data))
            return false;
        char size[32];
        snprintf(size, sizeof(size), "%zx\r\n", data.size());
        piece = size + data + "\r\n";
        return true;
    };
}

class HttpBodyTest : public ::testing::Test
{
protected:
    void SetUp() override { http.init(std::make_shared<qen::net::HttpTransport>(std::string(), Cap)); }
    void TearDown() override
    {
        http.terminate();
        dispatcher.drain();
    }

    HookCall waitFor(int id, const std::string& hook) { return waitForHook(dispatcher, hooks, id, hook); }

    FakeDispatcher dispatcher;
    HookRecorder hooks;
    Http http{ dispatcher.poster() };
};

TEST_F(HttpBodyTest, GzipBombFailsAtTheCapInBoundedMemory)
{
    RawServer sized("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 300000000\r\n\r\n",
                    RawServer::PieceSource(endlessGzip));
    RawServer unsized(ChunkedGzipHead, RawServer::PieceSource([] { return chunked(endlessGzip()); }));
    for (const RawServer* server : { &sized, &unsized }) {
        HeapPeak peak;
        const int id = http.get(server->url("/bomb"), 5);
        const auto done = waitFor(id, "onGet");
        EXPECT_EQ(done.args.at(2), "Response body larger than 33554432 bytes");
        EXPECT_EQ(done.args.at(3), "");
        EXPECT_LT(peak.stop(), Cap + (16u << 20));
    }
}

TEST_F(HttpBodyTest, CancelLandsDuringInflation)
{
    // A cap far beyond what the test lets it reach.
    http.terminate();
    http.init(std::make_shared<qen::net::HttpTransport>(std::string(), 16ull << 30));
    RawServer bomb(ChunkedGzipHead, RawServer::PieceSource([] { return chunked(endlessGzip()); }));
    HeapPeak peak;
    const int id = http.get(bomb.url("/bomb"), 5);
    waitFor(id, "onGetProgress");
    http.cancel(id);
    EXPECT_EQ(waitFor(id, "onGet").args.at(2), "canceled");
    EXPECT_LT(peak.stop(), 1ull << 30);
}

TEST_F(HttpBodyTest, SmallRequestsPassOneThatStalls)
{
    TestServer server;
    server.server().Get("/ok", [](const httplib::Request&, httplib::Response& res) { res.set_content("hi", "text/plain"); });
    server.start();
    RawServer stalled("");
    RawServer bomb(ChunkedGzipHead, RawServer::PieceSource([] { return chunked(endlessGzip()); }));
    const int slow = http.get(stalled.url("/"), 30);
    const int inflating = http.get(bomb.url("/"), 30);
    const int small = http.get(server.url("/ok"), 5);
    EXPECT_EQ(waitFor(small, "onGet").args.at(3), "hi");
    for (const auto& call : hooks.callsFor(slow))
        EXPECT_NE(call.hook, "onGet");
    waitFor(inflating, "onGet");
    http.cancel(slow);
    EXPECT_EQ(waitFor(slow, "onGet").args.at(2), "canceled");
}

TEST_F(HttpBodyTest, BodiesArriveWholeOrFailOnce)
{
    const std::string text(3u << 20, 'x');
    std::string compressed = gzip(std::string(100000, 'a') + "end");
    const std::string truncated = compressed.substr(0, compressed.size() - 12);
    const auto sized = [](const std::string& body, const std::string& extra = "") {
        return "HTTP/1.1 200 OK\r\n" + extra + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    };
    const auto chunks = [](const std::string& body) {
        std::string out;
        for (size_t at = 0; at < body.size(); at += 1000) {
            const std::string part = body.substr(at, 1000);
            char size[16];
            snprintf(size, sizeof(size), "%zx\r\n", part.size());
            out += size + part + "\r\n";
        }
        return out + "0\r\n\r\n";
    };
    const std::string gz = "Content-Encoding: gzip\r\n";
    const std::string chunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n";
    const struct
    {
        const char* name;
        std::string reply;
        std::string error;
        std::string body;
    } cases[] = {
        { "plain, sized", sized(text), "", text },
        { "plain, to the end", "HTTP/1.0 200 OK\r\n\r\n" + text, "", text },
        { "plain, chunked", chunkedHead + "\r\n" + chunks(text), "", text },
        { "gzip, sized", sized(compressed, gz), "", std::string(100000, 'a') + "end" },
        { "gzip, chunked", chunkedHead + gz + "\r\n" + chunks(compressed), "", std::string(100000, 'a') + "end" },
        { "gzip, truncated", sized(truncated, gz), "could not decompress the body", "" },
        { "gzip, truncated and chunked", chunkedHead + gz + "\r\n" + chunks(truncated), "could not decompress the body",
          "" },
        { "gzip, not gzip", sized("plain words", gz), "could not decompress the body", "" },
        { "empty gzip", sized("", gz), "", "" },
        { "chunk larger than said", chunkedHead + "\r\n5\r\nabcdefghij\r\n0\r\n\r\n", "Receive failed", "" },
        { "chunk size not a number", chunkedHead + "\r\nzz\r\nabc\r\n", "Receive failed", "" },
        { "announced length over the cap", "HTTP/1.1 200 OK\r\nContent-Length: 33554433\r\n\r\nabc",
          "Response body larger than 33554432 bytes", "" },
        { "unsized body over the cap", "HTTP/1.0 200 OK\r\n\r\n" + std::string(Cap + 1, 'y'),
          "Response body larger than 33554432 bytes", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawServer server(c.reply);
        const int id = http.get(server.url("/"), 5);
        const auto done = waitFor(id, "onGet");
        if (c.error.empty())
            EXPECT_EQ(done.args.at(2), "");
        else
            EXPECT_THAT(done.args.at(2), HasSubstr(c.error));
        if (c.error != "Receive failed") {
            EXPECT_TRUE(done.args.at(3) == c.body) << done.args.at(3).size() << " bytes";
        }
        std::this_thread::sleep_for(10ms);
        dispatcher.drain();
        int completions = 0;
        for (const auto& call : hooks.callsFor(id))
            completions += call.hook == "onGet";
        EXPECT_EQ(completions, 1);
    }
}

}

namespace {

// The checksum taken read by read matches the whole body's, whether the
// body grows from nothing or was sized by its announced length.
TEST(ResponseBodyChecksum, TakenOnTheWayMatchesTheWholeBody)
{
    std::string whole;
    for (int i = 0; i < 300000; ++i)
        whole += static_cast<char>('a' + i * 7 % 26);
    const auto expected = static_cast<uint32_t>(std::stoul(Crypt::crc32(whole, false), nullptr, 16));
    for (const std::optional<uint64_t> announced : { std::optional<uint64_t>(), std::optional<uint64_t>(whole.size()) }) {
        qen::net::ResponseBody body(Cap, false, announced, true);
        size_t at = 0;
        for (size_t read = 1; at < whole.size(); read = read * 3 + 1) {
            const auto room = body.room(std::min(read, whole.size() - at));
            std::copy_n(whole.data() + at, room.size(), room.data());
            at += room.size();
            ASSERT_EQ(body.commit(room.size()), qen::net::ResponseBody::Status::Ok);
        }
        qen::net::HttpResponse response;
        body.takeInto(response);
        EXPECT_EQ(response.body, whole);
        EXPECT_EQ(response.bodyCrc32, expected);
    }

    // Not asked for, or inflated: none, so the caller sums the body itself.
    for (const bool compressed : { false, true }) {
        qen::net::ResponseBody body(Cap, compressed, std::nullopt, compressed);
        qen::net::HttpResponse response;
        response.bodyCrc32 = 1;
        body.takeInto(response);
        EXPECT_FALSE(response.bodyCrc32);
    }
}

}
