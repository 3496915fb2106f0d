#include "benchfolder.h"

#include "game/kit/chunkwriter.h"
#include "game/map/minimap/satellitemap.h"
#include "graphics/drawpool/drawpoolmanager.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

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

// A 5 × 4 grid of lod-32 chunks comes into view at once: the first frame
// reads, decompresses and decodes all 20 synchronously. Reports the worst.
void BM_FrameWith20NewChunks(benchmark::State& state)
{
    const std::filesystem::path folder = std::filesystem::path(benchFolder()) / "chunks";
    std::filesystem::create_directories(folder);
    for (int i = 0; i < 20; ++i) {
        const std::string bytes = ChunkWriter::chunk(terrainBmp(static_cast<unsigned>(i)));
        std::ofstream(folder / ("satellite-32-" + std::to_string(i % 5 * 16) + "-" + std::to_string(i / 5 * 16) + "-7-.bmp.lzma"),
                      std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    g_drawPool.init(32);
    g_drawPool.select(DrawPoolForeground);
    DrawPool& pool = *g_drawPool.get(DrawPoolForeground);
    const Rect view(0, 0, 5 * 512, 4 * 512);
    const Position camera(5 * 256, 4 * 256, 7);
    double worst = 0;
    for (auto _ : state) {
        state.PauseTiming();
        g_satelliteMap.loadDirectory("/chunks");
        pool.resetState();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        g_satelliteMap.drawSatellite(view, camera, 1.0f, Color::white, 1.0f);
        worst = std::max(worst, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        state.PauseTiming();
        pool.publishFrame();
        state.ResumeTiming();
    }
    state.counters["worst_ms"] = worst;
    g_satelliteMap.clear();
    g_drawPool.resetSelectedPool();
    g_drawPool.terminate();
}
BENCHMARK(BM_FrameWith20NewChunks)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
