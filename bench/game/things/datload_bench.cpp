// A 40,000-record thing file of the main road loaded by the registry, beside
// a plain read, hash and walk of the same bytes into plain records; as
// started, and pinned to one core and to two.
#include "app/core/crypt.h"
#include "app/core/logger.h"
#include "app/core/threadpool.h"
#include "game/kit/datwriter.h"
#include "game/things/dat/datattribute.h"
#include "game/things/types/thingtypemanager.h"
#include "net/gamehook.h"
#include "resources/resourcemanager.h"

#include "../../benchfiles.h"
#include "benchclock.h"
#include "heapcounter.h"
#include "pinnedcores.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>
#include <cstring>
#include <vector>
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

// What a plain reader keeps of a record: its shape and where its sprite
// ids start in one shared list.
struct PlainRecord
{
    uint64_t attributes{ 0 };
    uint16_t groundSpeed{ 0 };
    uint8_t width{ 0 }, height{ 0 }, layers{ 0 }, patternX{ 0 }, patternY{ 0 }, patternZ{ 0 }, phases{ 0 };
    uint32_t firstSprite{ 0 };
    uint32_t spriteCount{ 0 };
};

class PlainWalker
{
public:
    explicit PlainWalker(const std::string& bytes) : m_at(reinterpret_cast<const uint8_t*>(bytes.data())), m_end(m_at + bytes.size()) {}

    // The records of a 772 file (one group, 16-bit sprite ids); false on a
    // read past the end.
    bool walk(std::vector<PlainRecord>& records, std::vector<uint32_t>& sprites)
    {
        records.clear();
        sprites.clear();
        skip(4);
        size_t counts[4];
        for (size_t& count : counts)
            count = u16();
        for (int category = 0; category < 4; ++category) {
            for (size_t id = category == 0 ? 100 : 1; id <= counts[category]; ++id) {
                PlainRecord& record = records.emplace_back();
                for (uint8_t byte = u8(); byte != 0xFF && m_ok; byte = u8()) {
                    const ThingAttr attr = translateDatAttribute(byte, 772);
                    record.attributes |= uint64_t{ 1 } << (attr & 63);
                    skip(payloadOf(attr, record));
                }
                record.width = u8();
                record.height = u8();
                if (record.width > 1 || record.height > 1)
                    skip(1);
                record.layers = u8();
                record.patternX = u8();
                record.patternY = u8();
                record.patternZ = u8();
                record.phases = u8();
                record.firstSprite = static_cast<uint32_t>(sprites.size());
                record.spriteCount = uint32_t{ record.width } * record.height * record.layers * record.patternX *
                                     record.patternY * record.patternZ * record.phases;
                for (uint32_t i = 0; i < record.spriteCount && m_ok; ++i)
                    sprites.push_back(u16());
            }
        }
        return m_ok;
    }

private:
    size_t payloadOf(ThingAttr attr, PlainRecord& record)
    {
        switch (attr) {
            case ThingAttrGround:
                record.groundSpeed = u16();
                return 0;
            case ThingAttrWritable:
            case ThingAttrWritableOnce:
            case ThingAttrElevation:
            case ThingAttrMinimapColor:
            case ThingAttrLensHelp:
            case ThingAttrCloth:
            case ThingAttrDefaultAction:
                return 2;
            case ThingAttrLight:
            case ThingAttrDisplacement:
                return 4;
            default:
                return 0;
        }
    }
    void skip(size_t n)
    {
        if (static_cast<size_t>(m_end - m_at) < n) {
            m_ok = false;
            m_at = m_end;
            return;
        }
        m_at += n;
    }
    uint8_t u8()
    {
        if (m_at >= m_end) {
            m_ok = false;
            return 0xFF;
        }
        return *m_at++;
    }
    uint16_t u16()
    {
        uint16_t value = 0;
        if (m_end - m_at < 2) {
            m_ok = false;
            m_at = m_end;
            return value;
        }
        std::memcpy(&value, m_at, 2);
        m_at += 2;
        return value;
    }

    const uint8_t* m_at;
    const uint8_t* m_end;
    bool m_ok{ true };
};

// Each load frees the registry it replaced on the worker pool. Timed work
// starts once that is done, so no side is measured beside a free that
// another side left running, whichever side comes next.
void settlePool()
{
    if (g_threadPool)
        g_threadPool->wait();
}

// On the given number of cores (0: as the process was started): one, the
// reading on this thread alone; two, a second core takes a share.
void BM_DatLoad772(benchmark::State& state)
{
    DatFixture fixture;
    settlePool();
    std::optional<PinnedCores> pinned;
    if (state.range(0) > 0) {
        pinned.emplace(static_cast<int>(state.range(0)));
        if (!pinned->ok()) {
            state.SkipWithError("fewer cores than asked for");
            return;
        }
    }
    size_t allocations = 0;
    size_t peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        settlePool();
        state.ResumeTiming();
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

    // A reload replaces a full registry; a first load follows a clear. Both
    // are timed on this thread, the one that loads, in rounds taken in turn
    // with the plain read. Each ratio is taken within a round, between
    // neighbours in time, and the median of the rounds kept: a machine
    // whose speed drifts from one second to the next then moves both sides
    // of a ratio alike, and a round another process took the core from
    // does not set the figure.
    std::vector<PlainRecord> records;
    std::vector<uint32_t> sprites;
    bool walked = true;
    auto plainRead = [&] {
        const std::string bytes = g_resources.readFileContents("/bench.dat");
        benchmark::DoNotOptimize(Crypt::sha256(bytes));
        walked &= PlainWalker(bytes).walk(records, sprites);
        benchmark::DoNotOptimize(records.data());
    };
    constexpr int Rounds = 41;
    std::vector<double> reloads, toPlain, toFirst, hashShares;
    auto timed = [](auto&& work) {
        settlePool();
        return secondsOf(work, 1);
    };
    for (int round = 0; round < Rounds; ++round) {
        const double reload = timed([] { g_things.loadDat("/bench.dat"); });
        const double plain = timed(plainRead);
        const double hash = timed([&] { benchmark::DoNotOptimize(Crypt::sha256(fixture.bytes())); });
        g_things.clear();
        g_things.init();
        const double first = timed([] { g_things.loadDat("/bench.dat"); });
        reloads.push_back(reload);
        toPlain.push_back(reload / plain);
        toFirst.push_back(reload / first);
        hashShares.push_back(hash / reload);
    }
    if (!walked || records.size() != Records)
        state.SkipWithError("the plain walk did not read every record");
    const double load = medianOf(reloads);
    state.counters["load ms"] = load * 1000;
    // How quiet the machine was: the middle half of the rounds' ratios
    // against their median.
    const double ratio = medianOf(toPlain);
    state.counters["ratio IQR/median"] = (quantileOf(toPlain, 0.75) - quantileOf(toPlain, 0.25)) / ratio;
    state.counters["sha256 share"] = medianOf(hashShares);
    state.counters["load/plain read+hash+walk"] = ratio;
    state.counters["reload/first load"] = medianOf(toFirst);
}
BENCHMARK(BM_DatLoad772)->ArgName("cores")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}

