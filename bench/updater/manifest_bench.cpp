// The updater's manifest check (its own JSON reader plus the Ed25519 check)
// over a 64 KiB manifest of 64 entries, beside nlohmann-json parsing the
// same bytes.
#include "../allocations.h"
#include "updater/signingkey.h"
#include "updater/manifest.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <string>

namespace {

const qen::updater::ManifestRules Rules{ "quennith", "https://dl.test/" };

struct Fixture
{
    updatertest::SigningKey key;
    std::string document;

    Fixture()
    {
        const std::string sha(64, 'a');
        // Each entry padded with an ignored member so that the whole
        // document comes to just under 64 KiB.
        const auto build = [&](size_t padding) {
            std::string files = "[";
            for (int i = 0; i < 64; ++i) {
                const std::string name = i == 0 ? "quennith" : "data/file" + std::to_string(i) + ".bin";
                files += (i ? "," : "") + std::string("{\"path\":\"") + name + "\",\"sha256\":\"" + sha
                         + "\",\"size\":123456,\"url\":\"https://dl.test/builds/" + name + "\",\"note\":\""
                         + std::string(padding, 'n') + "\"}";
            }
            return key.manifest(updatertest::latestWith(files + "]"));
        };
        const size_t base = build(0).size();
        document = build((65536 - base) / 64);
    }
};

const Fixture& fixture()
{
    static const Fixture instance;
    return instance;
}

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_ParseManifest(benchmark::State& state)
{
    const Fixture& f = fixture();
    const size_t before = benchheap::threadAllocations();
    for (auto _ : state) {
        auto check = qen::updater::parseManifest(f.document.data(), f.document.size(), f.key.publicKey(), Rules);
        if (check.status != qen::updater::ManifestStatus::Ok)
            state.SkipWithError(check.error.c_str());
        benchmark::DoNotOptimize(check);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.document.size()));
    state.counters["bytes"] = static_cast<double>(f.document.size());
    state.counters["allocs_per_parse"] =
        static_cast<double>(benchheap::threadAllocations() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ParseManifest)->Unit(benchmark::kMicrosecond);

void BM_NlohmannSameBytes(benchmark::State& state)
{
    const Fixture& f = fixture();
    const size_t before = benchheap::threadAllocations();
    for (auto _ : state) {
        auto json = nlohmann::json::parse(f.document);
        benchmark::DoNotOptimize(json);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.document.size()));
    state.counters["allocs_per_parse"] =
        static_cast<double>(benchheap::threadAllocations() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_NlohmannSameBytes)->Unit(benchmark::kMicrosecond);

// Both in turn within one run; ratio = ours / nlohmann.
void BM_ManifestAgainstNlohmann(benchmark::State& state)
{
    const Fixture& f = fixture();
    double ours = 0;
    double theirs = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        auto check = qen::updater::parseManifest(f.document.data(), f.document.size(), f.key.publicKey(), Rules);
        benchmark::DoNotOptimize(check);
        ours += seconds(start);
        start = std::chrono::steady_clock::now();
        auto json = nlohmann::json::parse(f.document);
        benchmark::DoNotOptimize(json);
        theirs += seconds(start);
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["ours_us"] = ours / runs * 1e6;
    state.counters["nlohmann_us"] = theirs / runs * 1e6;
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
}
BENCHMARK(BM_ManifestAgainstNlohmann)->Unit(benchmark::kMicrosecond);

} // namespace
