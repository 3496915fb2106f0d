// A 40,000-appearance asset directory loaded by the registry, beside a plain
// parse of the same appearances file.
#include "app/core/logger.h"
#include "game/kit/assetmessages.h"
#include "game/things/sprites/spriteappearances.h"
#include "game/things/types/thingtypemanager.h"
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

constexpr int Appearances = 40000;

class AssetFixture
{
public:
    AssetFixture()
    {
        g_logger.setLevel(Fw::LogError);
        qentest::appearances::Appearances file;
        const int outfits = 1000, effects = 200, missiles = 100;
        const int objects = Appearances - outfits - effects - missiles;
        for (int i = 0; i < objects; ++i) {
            auto* object = qentest::addObject(file, static_cast<uint32_t>(100 + i), { static_cast<uint32_t>(i + 1) });
            object->set_name("item " + std::to_string(i));
            if (i % 3 == 0)
                object->mutable_flags()->mutable_bank()->set_waypoints(150);
        }
        for (int i = 0; i < outfits; ++i) {
            auto* outfit = file.add_outfit();
            outfit->set_id(static_cast<uint32_t>(i + 1));
            std::vector<uint32_t> sprites(24, static_cast<uint32_t>(i + 1));
            auto* info = qentest::addFrameGroup(*outfit, qentest::appearances::FIXED_FRAME_GROUP_OUTFIT_MOVING, sprites, 3)->mutable_sprite_info();
            info->set_pattern_width(4);
            info->set_layers(2);
        }
        for (int i = 0; i < effects; ++i) {
            auto* effect = file.add_effect();
            effect->set_id(static_cast<uint32_t>(i + 1));
            qentest::addFrameGroup(*effect, qentest::appearances::FIXED_FRAME_GROUP_OBJECT_INITIAL, { 1 }, 4);
        }
        for (int i = 0; i < missiles; ++i)
            file.add_missile()->set_id(static_cast<uint32_t>(i + 1));
        m_bytes = qentest::fileBytes(file);
        write("things/appearances.dat", m_bytes);
        write("things/catalog-content.json",
              R"([{"type": "appearances", "file": "appearances.dat"},)"
              R"( {"type": "sprite", "file": "s.lzma", "spritetype": 0, "firstspriteid": 1, "lastspriteid": 144}])");
        g_gameHook.setClientVersion(1310);
        g_spriteAppearances.init();
        g_things.init();
    }
    ~AssetFixture()
    {
        g_things.clear();
        g_spriteAppearances.unload();
    }
    const std::string& bytes() const { return m_bytes; }

private:
    void write(const std::string& name, const std::string& bytes) { m_files.write(name, bytes); }

    BenchFiles m_files{ "appearances" };
    std::string m_bytes;
};

// Peak heap above the start while the work runs, and what it leaves behind.
template<typename Work>
std::pair<size_t, size_t> heapOf(Work&& work)
{
    const size_t base = thingsheap::liveBytes.load();
    thingsheap::peakBytes.store(base);
    work();
    return { thingsheap::peakBytes.load() - base, thingsheap::liveBytes.load() - base };
}

void BM_LoadAppearances(benchmark::State& state)
{
    AssetFixture fixture;
    for (auto _ : state) {
        if (!g_things.loadAppearances("/things/"))
            state.SkipWithError("load failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fixture.bytes().size()));

    const double load = secondsOf([] { g_things.loadAppearances("/things/"); }, 3);
    const double plain = secondsOf([] {
        qentest::appearances::Appearances message;
        benchmark::DoNotOptimize(message.ParseFromString(g_resources.readFileContents("/things/appearances.dat")));
    }, 3);

    // Each load replaces the last: measure one from an emptied registry.
    g_things.clear();
    g_things.init();
    const auto [loadPeak, retained] = heapOf([] { g_things.loadAppearances("/things/"); });
    const size_t plainPeak = heapOf([] {
        qentest::appearances::Appearances message;
        benchmark::DoNotOptimize(message.ParseFromString(g_resources.readFileContents("/things/appearances.dat")));
    }).first;

    state.counters["load ms"] = load * 1000;
    state.counters["load/plain parse"] = load / plain;
    state.counters["peak MB"] = static_cast<double>(loadPeak) / (1 << 20);
    state.counters["plain parse peak MB"] = static_cast<double>(plainPeak) / (1 << 20);
    // The types kept after the load; the parsed message is not among them.
    state.counters["kept MB"] = static_cast<double>(retained) / (1 << 20);
}
BENCHMARK(BM_LoadAppearances)->Unit(benchmark::kMillisecond);

}
