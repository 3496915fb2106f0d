#include "benchfolder.h"
#include "machineload.h"

#include "../../allocations.h"

#include "game/kit/chunkwriter.h"
#include "game/map/minimap/satellitemap.h"
#include "graphics/drawpool/drawpoolmanager.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using qentest::ChunkWriter;

// Terrain-like colour runs, so the stream compresses as real chunks do.
std::string terrainBmp(unsigned seed)
{
    std::mt19937 random(seed);
    uint32_t colour = 0xFF2C6E3A;
    std::vector<uint32_t> row(512);
    return ChunkWriter::bmp(ChunkWriter::Bmp{}, [&](int x, int y) {
        if (x == 0 && y % 4 == 0)
            for (auto& c : row) {
                if (random() % 24 == 0)
                    colour = 0xFF000000u | (random() & 0x3F3F3F) | 0x204020;
                c = colour;
            }
        return row[x];
    });
}

const std::string& chunkBytes()
{
    static const std::string bytes = ChunkWriter::chunk(terrainBmp(98));
    return bytes;
}

void BM_DecompressChunk(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(SatelliteChunk::decompress(chunkBytes()));
    state.counters["compressed_kB"] = static_cast<double>(chunkBytes().size()) / 1024;
}
BENCHMARK(BM_DecompressChunk)->Unit(benchmark::kMillisecond);

void BM_DecodeChunkBmp(benchmark::State& state)
{
    const std::vector<uint8_t> bmp = SatelliteChunk::decompress(chunkBytes());
    for (auto _ : state)
        benchmark::DoNotOptimize(SatelliteChunk::decodeBmp(bmp));
}
BENCHMARK(BM_DecodeChunkBmp)->Unit(benchmark::kMillisecond);

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// A 5 × 4 grid of lod-32 chunks comes into view at once. Frames follow until
// every chunk is in (decoded on the worker pool, a few uploads per frame);
// reports the worst frame beside the synchronous load of the 20 chunks, the
// frames it took and the heap allocations of a steady frame after.
void BM_FrameWith20NewChunks(benchmark::State& state)
{
    const std::filesystem::path folder = std::filesystem::path(benchFolder()) / "chunks";
    std::filesystem::create_directories(folder);
    std::vector<std::string> paths;
    for (int i = 0; i < 20; ++i) {
        const std::string bytes = ChunkWriter::chunk(terrainBmp(static_cast<unsigned>(i)));
        const std::string name = "satellite-32-" + std::to_string(i % 5 * 16) + "-" + std::to_string(i / 5 * 16) + "-7-.bmp.lzma";
        std::ofstream(folder / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        paths.push_back("/chunks/" + name);
    }
    g_drawPool.init(32);
    g_drawPool.select(DrawPoolForeground);
    DrawPool& pool = *g_drawPool.get(DrawPoolForeground);
    const Rect view(0, 0, 5 * 512, 4 * 512);
    const Position camera(5 * 256, 4 * 256, 7);
    using Ms = std::chrono::duration<double, std::milli>;
    double worst = 0;
    double worstCpu = 0;
    double synchronous = 0;
    int frames = 0;
    size_t steadyAllocations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto syncStart = std::chrono::steady_clock::now();
        for (const std::string& path : paths)
            benchmark::DoNotOptimize(SatelliteChunk::loadTexture(path));
        synchronous = std::max(synchronous, Ms(std::chrono::steady_clock::now() - syncStart).count());
        g_satelliteMap.loadDirectory("/chunks");
        state.ResumeTiming();
        frames = 0;
        do {
            state.PauseTiming();
            pool.resetState();
            state.ResumeTiming();
            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = threadCpuMs();
            g_satelliteMap.drawSatellite(view, camera, 1.0f, Color::white, 1.0f);
            worstCpu = std::max(worstCpu, threadCpuMs() - cpuStart);
            worst = std::max(worst, Ms(std::chrono::steady_clock::now() - start).count());
            state.PauseTiming();
            pool.publishFrame();
            ++frames;
            // A frame at 60 Hz: the workers decode meanwhile.
            if (g_satelliteMap.isRedrawRequested())
                std::this_thread::sleep_for(std::chrono::microseconds(16600));
            state.ResumeTiming();
        } while (g_satelliteMap.isRedrawRequested() && frames < 10000);
        state.PauseTiming();
        pool.resetState();
        const size_t before = benchheap::allocations.load();
        g_satelliteMap.drawSatellite(view, camera, 1.0f, Color::white, 1.0f);
        steadyAllocations = benchheap::allocations.load() - before;
        pool.publishFrame();
        state.ResumeTiming();
    }
    state.counters["worst_ms"] = worst;
    // The drawing thread's own time: the rest of worst_ms is the machine's.
    state.counters["worst thread cpu ms"] = worstCpu;
    state.counters["synchronous 20 ms"] = synchronous;
    state.counters["worst/synchronous"] = worst / synchronous;
    state.counters["frames"] = frames;
    state.counters["steady allocs/frame"] = static_cast<double>(steadyAllocations);
    reportMachineLoad(state);
    g_satelliteMap.clear();
    g_drawPool.resetSelectedPool();
    g_drawPool.terminate();
}
BENCHMARK(BM_FrameWith20NewChunks)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
