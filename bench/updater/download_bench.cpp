// Download throughput of the updater's HTTPS transport from a loopback host:
// a 64 MiB body streamed into a sink that only counts it.
#include "updater/loopbackhost.h"
#include "updater/httplib/httplibtransport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

namespace {

constexpr size_t BodyBytes = size_t{ 64 } << 20;

struct CountingSink : qen::updater::Sink
{
    uint64_t bytes{ 0 };
    bool onStatus(int32_t, int64_t, int64_t) override { return true; }
    bool onData(const uint8_t*, size_t length) override
    {
        bytes += length;
        return true;
    }
};

void BM_LoopbackDownload(benchmark::State& state)
{
    const std::string block(size_t{ 1 } << 16, 'd');
    updatertest::LoopbackHost host([&block](httplib::Server& server) {
        server.Get("/payload", [&block](const httplib::Request&, httplib::Response& response) {
            response.set_content_provider(BodyBytes, "application/octet-stream",
                                          [&block](size_t offset, size_t length, httplib::DataSink& sink) {
                                              const size_t n = std::min({ length, block.size(), BodyBytes - offset });
                                              return sink.write(block.data(), n);
                                          });
        });
    });
    qen::updater::TransportOptions options;
    options.caPem = host.caPem();
    const auto transport = qen::updater::makeHttplibTransport(options);
    for (auto _ : state) {
        CountingSink sink;
        const qen::updater::HttpResult result = transport->get(host.url("payload"), 0, sink);
        if (!result.complete || sink.bytes != BodyBytes) {
            state.SkipWithError("the download did not complete");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * BodyBytes));
}
BENCHMARK(BM_LoopbackDownload)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
