#include "../../tests/heappeak.h"
#include "../../tests/net/zerogzip.h"

#include "allocation_counter.h"

#include "net/http/http.h"
#include "net/http/httptransport.h"
#include "script/luainterface.h"

#include <benchmark/benchmark.h>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <curl/curl.h>
#include <httplib.h>
#include <lua.hpp>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

namespace {

constexpr size_t BodySize = 50u << 20;
// A small reply, the size of a typical script's JSON answer.
constexpr size_t SmallSize = 2u << 10;

// A loopback server: one 50 MB body streamed from a shared buffer, a small
// reply and an endless gzip one.
struct BigServer
{
    BigServer() : body(BodySize, 'q'), small(SmallSize, 's')
    {
        server.Get("/big", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(body.size(), "application/octet-stream",
                                     [this](size_t offset, size_t length, httplib::DataSink& sink) {
                                         sink.write(body.data() + offset, std::min<size_t>(length, 1u << 20));
                                         return true;
                                     });
        });
        // A type the server would not compress: every client gets the same bytes.
        server.Get("/small", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(small, "application/octet-stream");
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

    std::string url(const char* path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

    std::string body;
    std::string small;
    httplib::Server server;
    int port{ 0 };
    std::thread thread;
};

double seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

size_t beastFetch(int port, const char* path)
{
    namespace beast = boost::beast;
    boost::asio::io_context context;
    boost::asio::ip::tcp::socket socket(context);
    socket.connect({ boost::asio::ip::make_address("127.0.0.1"), static_cast<uint16_t>(port) });
    beast::http::request<beast::http::empty_body> request{ beast::http::verb::get, path, 11 };
    request.set(beast::http::field::host, "127.0.0.1");
    beast::http::write(socket, request);
    beast::flat_buffer buffer;
    buffer.reserve(64u << 10);
    beast::http::response_parser<beast::http::string_body> parser;
    parser.body_limit(boost::none);
    beast::http::read(socket, buffer, parser);
    return parser.get().body().size();
}

// What the curl command does for one URL (the options `curl --libcurl`
// writes), with a fresh handle each time as each run of the command has, the
// body kept in memory at its announced size.
size_t curlFetch(const std::string& url)
{
    std::string body;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 102400L);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "curl/" LIBCURL_VERSION);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 50L);
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
    curl_easy_setopt(curl, CURLOPT_TCP_KEEPALIVE, 1L);
    struct Sink
    {
        CURL* curl;
        std::string* body;
    } sink{ curl, &body };
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char* data, size_t, size_t count, void* user) -> size_t {
        auto* to = static_cast<Sink*>(user);
        if (to->body->empty()) {
            curl_off_t length = 0;
            if (curl_easy_getinfo(to->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0)
                to->body->reserve(static_cast<size_t>(length));
        }
        to->body->append(data, count);
        return count;
    });
    const CURLcode result = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    return result == CURLE_OK ? body.size() : 0;
}

// The curl command itself, its body thrown away: start to exit.
double curlCommandSeconds(const std::string& url)
{
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::string> words{ "curl", "-s", "-o", "/dev/null", url };
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0)
        return 0;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds(start) : 0;
}

// Events reach the waiting thread as soon as they are posted, as a
// dispatcher woken by its queue would run them.
class Events
{
public:
    Http::Poster poster()
    {
        return [this](std::function<void()> event) {
            {
                std::lock_guard lock(m_mutex);
                m_queue.push_back(std::move(event));
            }
            m_posted.notify_one();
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
    // Runs events as they come until done() holds.
    template<class Done>
    void runUntil(Done&& done)
    {
        while (!done()) {
            {
                std::unique_lock lock(m_mutex);
                m_posted.wait_for(lock, std::chrono::milliseconds(10), [&] { return !m_queue.empty(); });
            }
            drain();
        }
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_posted;
    std::deque<std::function<void()>> m_queue;
};

double median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples.empty() ? 0 : samples[samples.size() / 2];
}

// Per round one operation of ours, one of curl and one of a plain Beast
// client on the same server and file, in turns: the medians, their ratios
// and our heap allocations per operation (the server's own, counted in
// curl's round, which makes none in C++, taken off). For a large body also
// the curl command's time and, in one more round each for curl and ours
// after the timed ones (the sampler's thread would share their cores), the
// peak heap per body byte.
template<class Run>
void compareWithCurl(benchmark::State& state, const char* path, size_t size, Run&& run)
{
    BigServer server;
    Events events;
    Http http(events.poster());
    http.init();
    const std::string url = server.url(path);
    const bool large = size >= (1u << 20);
    std::vector<double> ours, curl, plain, command;
    int64_t allocations = 0;
    for (auto _ : state) {
        size_t before = g_allocations.load();
        auto start = std::chrono::steady_clock::now();
        if (curlFetch(url) != size)
            state.SkipWithError("curl: short body");
        curl.push_back(seconds(start));
        const auto serverAllocations = static_cast<int64_t>(g_allocations.load() - before);

        if (large)
            command.push_back(curlCommandSeconds(url));

        start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(beastFetch(server.port, path));
        plain.push_back(seconds(start));

        before = g_allocations.load();
        start = std::chrono::steady_clock::now();
        if (run(http, events, url) != size)
            state.SkipWithError("short body");
        ours.push_back(seconds(start));
        allocations += static_cast<int64_t>(g_allocations.load() - before) - serverAllocations;
    }
    if (large) {
        const auto peakPerBody = [&](auto&& fetch) {
            HeapPeak peak;
            fetch();
            return static_cast<double>(peak.stop()) / static_cast<double>(size);
        };
        state.counters["curl_peak_heap_per_body"] = peakPerBody([&] { curlFetch(url); });
        state.counters["peak_heap_per_body"] = peakPerBody([&] { run(http, events, url); });
    }
    http.terminate();
    state.counters["ours_ms"] = median(ours) * 1000;
    state.counters["curl_ms"] = median(curl) * 1000;
    state.counters["beast_ms"] = median(plain) * 1000;
    state.counters["curl_ratio"] = median(ours) / median(curl);
    state.counters["beast_ratio"] = median(ours) / median(plain);
    state.counters["beast_curl_ratio"] = median(plain) / median(curl);
    if (large) {
        state.counters["curl_cmd_ms"] = median(command) * 1000;
        state.counters["curl_cmd_ratio"] = median(ours) / median(command);
        state.counters["beast_curl_cmd_ratio"] = median(plain) / median(command);
    }
    state.counters["allocs/op"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

// g_http.download of 50 MB: done when the downloads table holds the new body.
void BM_DownloadAgainstCurl(benchmark::State& state)
{
    compareWithCurl(state, "/big", BodySize, [&](Http& http, Events& events, const std::string& url) {
        // Each round replaces the previous body under the same name.
        const std::string name = "big";
        const auto previous = http.getFile(name);
        http.download(url, name, 60);
        events.runUntil([&] { return http.getFile(name) != previous; });
        return http.getFile(name)->response.size();
    });
}
BENCHMARK(BM_DownloadAgainstCurl)->Unit(benchmark::kMillisecond)->Iterations(11);

// A small g_http.get: done when the script's onGet hook has the body as a
// Lua string.
void BM_GetAgainstCurl(benchmark::State& state)
{
    g_lua.init();
    lua_State* L = g_lua.getCurrentState();
    if (luaL_dostring(L, "g_http = { onGet = function(id, url, err, data) received = #data end }") != 0) {
        state.SkipWithError(lua_tostring(L, -1));
        return;
    }
    compareWithCurl(state, "/small", SmallSize, [&](Http& http, Events& events, const std::string& url) {
        luaL_dostring(L, "received = nil");
        http.get(url, 60);
        size_t received = 0;
        events.runUntil([&] {
            lua_getglobal(L, "received");
            received = lua_isnil(L, -1) ? 0 : static_cast<size_t>(lua_tointeger(L, -1));
            lua_pop(L, 1);
            return received != 0;
        });
        return received;
    });
    g_lua.terminate();
}
BENCHMARK(BM_GetAgainstCurl)->Unit(benchmark::kMicrosecond)->Iterations(301);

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
