// A 40,000-record thing file of the main road loaded by the registry, beside
// a plain read and hash of the same bytes.
#include "app/core/crypt.h"
#include "app/core/logger.h"
#include "game/kit/datwriter.h"
#include "game/things/thingtypemanager.h"
#include "net/gamehook.h"
#include "resources/resourcemanager.h"

#include "../../benchfiles.h"
#include "benchclock.h"
#include "heapcounter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

constexpr int Records = 40000;

// Items, outfits, effects and missiles in the proportions of a real file:
// most items one tile, outfits with four directions and three phases.
class DatFixture
{
public:
    DatFixture()
    {
        g_logger.setLevel(Fw::LogError);
        std::vector<qentest::DatRecord> records;
        const int creatures = 1000, effects = 200, missiles = 100;
        const int items = Records - creatures - effects - missiles;
        for (int i = 0; i < Records; ++i) {
            qentest::DatRecord record = qentest::plainDatRecord(static_cast<uint32_t>(i));
            if (i % 3 == 0)
                record.attributes = std::string("\x00\x96\x00\x05", 4); // ground speed 150, stackable
            if (i >= items && i < items + creatures) {
                qentest::DatFrameGroup& group = record.groups.front();
                group.layers = 2;
                group.patternX = 4;
                group.phases = 3;
                group.sprites.assign(24, static_cast<uint32_t>(i));
            }
            records.push_back(std::move(record));
        }
        m_bytes = qentest::datFile(0x4A10ABCD, { static_cast<uint16_t>(99 + items), creatures, effects, missiles }, records);
        m_files.write("bench.dat", m_bytes);
        g_gameHook.setClientVersion(772);
        g_things.init();
    }
    ~DatFixture()
    {
        g_things.clear();
    }
    const std::string& bytes() const { return m_bytes; }

private:
    BenchFiles m_files{ "dat" };
    std::string m_bytes;
};

void BM_DatLoad772(benchmark::State& state)
{
    DatFixture fixture;
    size_t allocations = 0;
    size_t peak = 0;
    for (auto _ : state) {
        const size_t before = thingsheap::allocations.load();
        const size_t base = thingsheap::liveBytes.load();
        thingsheap::peakBytes.store(base);
        if (!g_things.loadDat("/bench.dat"))
            state.SkipWithError("load failed");
        allocations += thingsheap::allocations.load() - before;
        peak = std::max(peak, thingsheap::peakBytes.load() - base);
    }
    const double iterations = static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fixture.bytes().size()));
    state.counters["allocs/record"] = allocations / iterations / Records;
    state.counters["peak MB"] = static_cast<double>(peak) / (1 << 20);

    const double load = secondsOf([] { g_things.loadDat("/bench.dat"); }, 5);
    const double hash = secondsOf([&] { benchmark::DoNotOptimize(Crypt::sha256(fixture.bytes())); }, 5);
    const double plain = secondsOf([&] {
        const std::string bytes = g_resources.readFileContents("/bench.dat");
        benchmark::DoNotOptimize(Crypt::sha256(bytes));
    }, 5);
    state.counters["load ms"] = load * 1000;
    state.counters["sha256 share"] = hash / load;
    state.counters["load/plain read+hash"] = load / plain;
}
BENCHMARK(BM_DatLoad772)->Unit(benchmark::kMillisecond);

}

