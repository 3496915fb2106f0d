#include "../allocations.h"
#include "services/packwriter.h"

#include "services/imagery/blockcache.h"
#include "services/imagery/cachedstacksource.h"
#include "services/imagery/pack.h"

#include <benchmark/benchmark.h>
#include <lzma.h>

#include <chrono>
#include <map>
#include <stdexcept>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace qen::mapimg;
using Clock = std::chrono::steady_clock;

constexpr int ItemLimit = 30000;

double since(Clock::time_point start)
{
    return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count());
}

// A floor as large as packs get: 16,384 blocks of scattered stacks in a
// 128 x 128 block square, close to 8 MiB.
struct FloorPack
{
    std::string bytes;
    PackPtr pack;

    static const FloorPack& get()
    {
        static const FloorPack floor;
        return floor;
    }

private:
    FloorPack()
    {
        std::mt19937 random(2026);
        std::vector<qentest::PackBlock> blocks;
        for (uint16_t by = 0; by < 128; ++by) {
            for (uint16_t bx = 0; bx < 128; ++bx) {
                std::map<int, std::vector<uint16_t>> tiles;
                for (int n = 0; n < 48; ++n) {
                    std::vector<uint16_t> ids(1 + random() % 4);
                    for (uint16_t& id : ids)
                        id = static_cast<uint16_t>(100 + random() % (ItemLimit - 100));
                    tiles[static_cast<int>(random() % BlockTiles)] = ids;
                }
                blocks.push_back(qentest::packBlock(bx, by, qentest::blockRecord(tiles), 1));
            }
        }
        bytes = qentest::packFile(blocks);
        std::string error;
        pack = parsePack(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), ItemLimit, error);
        if (!pack)
            throw std::runtime_error(error);
    }
};

// A floor's load: validating the pack and decoding every block once.
void BM_ParseAndCheckFloorPack(benchmark::State& state)
{
    const FloorPack& floor = FloorPack::get();
    for (auto _ : state) {
        std::string error;
        const PackPtr pack =
            parsePack(reinterpret_cast<const uint8_t*>(floor.bytes.data()), floor.bytes.size(), ItemLimit, error);
        benchmark::DoNotOptimize(pack && pack->checkAllBlocks(error));
    }
    state.counters["MiB"] = static_cast<double>(floor.bytes.size()) / (1 << 20);
    state.counters["blocks"] = static_cast<double>(floor.pack->index.size());
}
BENCHMARK(BM_ParseAndCheckFloorPack)->Unit(benchmark::kMillisecond);

// decodeBlob beside a plain lzma_stream_buffer_decode loop over the same 512 blobs.
void BM_DecodeBlobVsPlainLzma(benchmark::State& state)
{
    const Pack& pack = *FloorPack::get().pack;
    const size_t count = 512;
    std::vector<uint8_t> plainOut(MaxRawLen);
    double ours = 0, plain = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        for (size_t i = 0; i < count; ++i) {
            const IndexEntry& entry = pack.index[i];
            std::vector<uint8_t> out;
            std::string error;
            benchmark::DoNotOptimize(decodeBlob(pack.bytes.data() + entry.offset, entry.compLen, entry.rawLen, out, error));
        }
        ours += since(start);

        start = Clock::now();
        for (size_t i = 0; i < count; ++i) {
            const IndexEntry& entry = pack.index[i];
            uint64_t limit = 4u << 20;
            size_t inPos = 0, outPos = 0;
            benchmark::DoNotOptimize(lzma_stream_buffer_decode(&limit, 0, nullptr, pack.bytes.data() + entry.offset, &inPos,
                                                               entry.compLen, plainOut.data(), &outPos, entry.rawLen));
        }
        plain += since(start);
    }
    const double blobs = static_cast<double>(state.iterations()) * count;
    state.counters["decodeBlob us"] = ours / blobs / 1e3;
    state.counters["plain us"] = plain / blobs / 1e3;
    state.counters["ratio"] = ours / plain;
}
BENCHMARK(BM_DecodeBlobVsPlainLzma)->Unit(benchmark::kMillisecond);

// A job's reads: every tile of 4 x 4 blocks in row order through a warm cache.
void BM_GetStackRowOrder(benchmark::State& state)
{
    const Pack& pack = *FloorPack::get().pack;
    qen::mapimg::BlockCache cache(pack);
    const int side = 4 * BlockSide;
    {
        CachedStackSource warm(cache);
        const uint16_t* ids = nullptr;
        for (int y = 0; y < side; y += BlockSide)
            for (int x = 0; x < side; x += BlockSide)
                warm.getStack(x, y, ids);
    }
    size_t allocations = 0;
    size_t tiles = 0;
    double spent = 0;
    for (auto _ : state) {
        CachedStackSource source(cache);
        const size_t before = benchheap::threadAllocations();
        const auto start = Clock::now();
        const uint16_t* ids = nullptr;
        int sum = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                sum += source.getStack(x, y, ids);
        benchmark::DoNotOptimize(sum);
        spent += since(start);
        allocations += benchheap::threadAllocations() - before;
        tiles += static_cast<size_t>(side) * side;
    }
    state.counters["ns/tile"] = spent / static_cast<double>(tiles);
    state.counters["allocs/pass"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_GetStackRowOrder)->Unit(benchmark::kMicrosecond);

}
