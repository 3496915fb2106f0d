#include "../../tests/heappeak.h"
#include "../../tests/net/zerogzip.h"

#include "net/http/http.h"
#include "net/http/httptransport.h"
#include "script/luainterface.h"

#include <benchmark/benchmark.h>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <httplib.h>
#include <lua.hpp>

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

namespace {

constexpr size_t BodySize = 50u << 20;

// A loopback server that streams one 50 MB body from a shared buffer.
struct BigServer
{
    BigServer() : body(BodySize, 'q')
    {
        server.Get("/big", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(body.size(), "application/octet-stream",
                                     [this](size_t offset, size_t length, httplib::DataSink& sink) {
                                         sink.write(body.data() + offset, std::min<size_t>(length, 1u << 20));
                                         return true;
                                     });
        });
        // Gzip of zeros without end, 1 MiB inflated per chunk.
        server.Get("/bomb", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Content-Encoding", "gzip");
            auto zeros = std::make_shared<ZeroGzip>();
            res.set_chunked_content_provider("application/octet-stream", [zeros](size_t, httplib::DataSink& sink) {
                const std::string piece = zeros->next();
                return sink.write(piece.data(), piece.size());
            });
        });
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~BigServer()
    {
        server.stop();
        thread.join();
    }

    std::string body;
    httplib::Server server;
    int port{ 0 };
    std::thread thread;
};

size_t beastDownload(int port)
{
    namespace beast = boost::beast;
    boost::asio::io_context context;
    boost::asio::ip::tcp::socket socket(context);
    socket.connect({ boost::asio::ip::make_address("127.0.0.1"), static_cast<uint16_t>(port) });
    beast::http::request<beast::http::empty_body> request{ beast::http::verb::get, "/big", 11 };
    request.set(beast::http::field::host, "127.0.0.1");
    beast::http::write(socket, request);
    beast::flat_buffer buffer;
    buffer.reserve(64u << 10);
    beast::http::response_parser<beast::http::string_body> parser;
    parser.body_limit(boost::none);
    beast::http::read(socket, buffer, parser);
    return parser.get().body().size();
}

class Events
{
public:
    Http::Poster poster()
    {
        return [this](std::function<void()> event) {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(std::move(event));
        };
    }
    void drain()
    {
        std::deque<std::function<void()>> batch;
        {
            std::lock_guard lock(m_mutex);
            batch.swap(m_queue);
        }
        for (auto& event : batch)
            event();
    }

private:
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_queue;
};

double seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One operation of ours beside one plain Beast download per round, on the
// same server: the time ratio and the peak heaps per body byte.
template<class Run>
void compareWithPlainBeast(benchmark::State& state, Run&& run)
{
    BigServer server;
    Events events;
    Http http(events.poster());
    http.init();
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port) + "/big";
    // The best rounds as well: on a shared machine the sums carry others' load.
    double ours = 0, plain = 0, bestOurs = 1e9, bestPlain = 1e9, peakPerBody = 0, plainPeakPerBody = 0;
    for (auto _ : state) {
        // Both rounds run beside the heap sampler: it takes the allocator's
        // lock while it reads.
        HeapPeak plainPeak;
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(beastDownload(server.port));
        const double plainRound = seconds(start);
        plain += plainRound;
        bestPlain = std::min(bestPlain, plainRound);
        plainPeakPerBody = std::max(plainPeakPerBody, static_cast<double>(plainPeak.stop()) / BodySize);

        HeapPeak peak;
        start = std::chrono::steady_clock::now();
        if (run(http, events, url) != BodySize)
            state.SkipWithError("short body");
        const double oursRound = seconds(start);
        ours += oursRound;
        bestOurs = std::min(bestOurs, oursRound);
        peakPerBody = std::max(peakPerBody, static_cast<double>(peak.stop()) / BodySize);
    }
    state.counters["time_ratio"] = plain > 0 ? ours / plain : 0;
    state.counters["best_time_ratio"] = bestOurs / bestPlain;
    state.counters["peak_heap_per_body"] = peakPerBody;
    state.counters["plain_peak_heap_per_body"] = plainPeakPerBody;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * BodySize));
    http.terminate();
}

// g_http.download: done when the downloads table holds the new body.
void BM_DownloadAgainstPlainBeast(benchmark::State& state)
{
    compareWithPlainBeast(state, [&](Http& http, Events& events, const std::string& url) {
        // Each round replaces the previous body under the same name.
        const std::string name = "big";
        const auto previous = http.getFile(name);
        http.download(url, name, 60);
        while (http.getFile(name) == previous) {
            events.drain();
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        return http.getFile(name)->response.size();
    });
}
BENCHMARK(BM_DownloadAgainstPlainBeast)->Unit(benchmark::kMillisecond)->Iterations(6);

// g_http.get: done when the script's onGet hook has the body as a Lua string.
void BM_GetAgainstPlainBeast(benchmark::State& state)
{
    g_lua.init();
    lua_State* L = g_lua.getCurrentState();
    if (luaL_dostring(L, "g_http = { onGet = function(id, url, err, data) received = #data end }") != 0) {
        state.SkipWithError(lua_tostring(L, -1));
        return;
    }
    compareWithPlainBeast(state, [&](Http& http, Events& events, const std::string& url) {
        luaL_dostring(L, "received = nil");
        http.get(url, 60);
        size_t received = 0;
        while (received == 0) {
            events.drain();
            lua_getglobal(L, "received");
            received = lua_isnil(L, -1) ? 0 : static_cast<size_t>(lua_tointeger(L, -1));
            lua_pop(L, 1);
            if (received == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        // The body leaves the script state with the round.
        luaL_dostring(L, "collectgarbage()");
        return received;
    });
    g_lua.terminate();
}
BENCHMARK(BM_GetAgainstPlainBeast)->Unit(benchmark::kMillisecond)->Iterations(6);

// An endless gzip reply against a 256 MiB cap: how long until the error,
// the heap above the cap meanwhile, and how soon a cancel made during the
// inflation lands (cancel to completion).
void BM_GzipBombCapAndCancel(benchmark::State& state)
{
    constexpr uint64_t Cap = 256u << 20;
    BigServer server;
    Events events;
    Http http(events.poster());
    http.init(std::make_shared<qen::net::HttpTransport>(std::string(), Cap));
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port) + "/bomb";
    const auto waitDone = [&](int id) {
        while (http.findOperation(id))
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        events.drain();
    };
    double toError = 0, cancelLanding = 0, worstCancel = 0, overCap = 0;
    for (auto _ : state) {
        HeapPeak peak;
        auto start = std::chrono::steady_clock::now();
        waitDone(http.get(url, 60));
        toError += seconds(start);
        const size_t used = peak.stop();
        overCap = std::max(overCap, used > Cap ? static_cast<double>(used - Cap) : 0.0);

        const int id = http.get(url, 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        start = std::chrono::steady_clock::now();
        http.cancel(id);
        waitDone(id);
        const double landing = seconds(start);
        cancelLanding += landing;
        worstCancel = std::max(worstCancel, landing);
    }
    http.terminate();
    const double rounds = static_cast<double>(state.iterations());
    state.counters["ms_to_cap_error"] = toError / rounds * 1000;
    state.counters["heap_over_cap_MiB"] = overCap / (1u << 20);
    state.counters["ms_cancel_to_completion"] = cancelLanding / rounds * 1000;
    state.counters["ms_cancel_worst"] = worstCancel * 1000;
}
BENCHMARK(BM_GzipBombCapAndCancel)->Unit(benchmark::kMillisecond)->Iterations(5);

}
