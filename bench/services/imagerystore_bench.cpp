// The script thread's stall when the store verifies or loads a cached pack
// as large as packs get (just under 8 MiB): wall ms per call.
#include "../allocations.h"
#include "imageryassets.h"
#include "services/packwriter.h"

#include "app/core/crypt.h"
#include "app/core/threadpool.h"
#include "services/imagery/imagecache.h"
#include "services/imagery/mapimagery.h"
#include "services/imagery/mapimagerystore.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct CachedPack
{
    std::string file;
    std::string sha;
    int size{ 0 };
    std::string mapSha;
    std::string datSha;

    static const CachedPack& get()
    {
        static const CachedPack pack;
        return pack;
    }

private:
    // Blocks of scattered stacks in rows of 128 until the next would pass the
    // size limit; its digests name the loaded item types.
    CachedPack()
    {
        imagerybench::assetsFolder();
        datSha = g_things.getDatSha256();
        mapSha = std::string(64, '1');
        std::mt19937 random(2026);
        std::vector<qentest::PackBlock> blocks;
        size_t total = 80;
        for (int b = 0; b < 128 * 128; ++b) {
            std::map<int, std::vector<uint16_t>> tiles;
            for (int n = 0; n < 64; ++n) {
                std::vector<uint16_t> ids(1 + random() % 4);
                for (uint16_t& id : ids)
                    id = static_cast<uint16_t>(imagerybench::FirstItem + random() % 1000);
                tiles[static_cast<int>(random() % (64 * 64))] = ids;
            }
            qentest::PackBlock block =
                qentest::packBlock(static_cast<uint16_t>(b % 128), static_cast<uint16_t>(b / 128), qentest::blockRecord(tiles), 1);
            if (total + 16 + block.blob.size() > qen::imgcache::MaxPackBytes)
                break;
            total += 16 + block.blob.size();
            blocks.push_back(std::move(block));
        }
        std::string bytes = qentest::packFile(blocks);
        for (size_t i = 0; i < 32; ++i) {
            bytes[12 + i] = static_cast<char>(0x11);
            bytes[44 + i] = static_cast<char>(std::stoi(datSha.substr(2 * i, 2), nullptr, 16));
        }
        if (bytes.size() > qen::imgcache::MaxPackBytes)
            throw std::runtime_error("pack over the limit");
        sha = Crypt::sha256(bytes);
        file = "7." + sha.substr(0, 16) + ".bin";
        size = static_cast<int>(bytes.size());
        if (qen::imgcache::writeAtomically(qen::imgcache::cacheDir(), file, bytes) != qen::imgcache::Ok)
            throw std::runtime_error("cache not writable");
    }
};

double millisSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void BM_StoreVerify8MiB(benchmark::State& state)
{
    const CachedPack& pack = CachedPack::get();
    MapImageryStore store;
    double spent = 0;
    size_t allocations = 0;
    for (auto _ : state) {
        const size_t before = benchheap::threadAllocations();
        const auto start = Clock::now();
        if (store.verify(7, pack.file, pack.sha, pack.size) != "ok")
            state.SkipWithError("verify failed");
        spent += millisSince(start);
        allocations += benchheap::threadAllocations() - before;
    }
    const double calls = static_cast<double>(state.iterations());
    state.counters["stall ms"] = spent / calls;
    state.counters["allocs/call"] = static_cast<double>(allocations) / calls;
    state.counters["MiB"] = pack.size / double(1 << 20);
}
BENCHMARK(BM_StoreVerify8MiB)->Unit(benchmark::kMillisecond);

// Verification, the digests and the floor's install into the imagery.
void BM_StoreLoad8MiB(benchmark::State& state)
{
    const CachedPack& pack = CachedPack::get();
    MapImageryStore store;
    double spent = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        if (store.load(7, pack.file, pack.sha, pack.size, pack.mapSha, pack.datSha) != "ok")
            state.SkipWithError("load failed");
        spent += millisSince(start);
    }
    state.counters["stall ms"] = spent / static_cast<double>(state.iterations());
    state.counters["MiB"] = pack.size / double(1 << 20);
    g_mapImagery.clear();
}
BENCHMARK(BM_StoreLoad8MiB)->Unit(benchmark::kMillisecond);

}
