// PNG decoding: our codec against libpng's simplified API on the same bytes,
// and a 100-frame APNG.
#include "apngbuilder.h"
#include "graphics/textures/apngcodec.h"

#include <benchmark/benchmark.h>
#include <png.h>
#include <zlib.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <vector>

namespace {

using namespace benchimages;

const Bytes& largePng()
{
    static const Bytes png = encode(2048, 2048, picture(2048, 2048, 1));
    return png;
}

double decodeOurs(const Bytes& png)
{
    const auto start = std::chrono::steady_clock::now();
    DecodedPng out;
    if (decodePngMemory(png.data(), png.size(), &out) != 0)
        return -1;
    benchmark::DoNotOptimize(out.pixels[0]);
    freeDecodedPng(out);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Into a buffer of its own each time, as decodePng hands out a new one: a
// buffer reused across calls would spare this side the page faults of 16 MB.
double decodeSimplified(const Bytes& png)
{
    const auto start = std::chrono::steady_clock::now();
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size()))
        return -1;
    image.format = PNG_FORMAT_RGBA;
    const std::unique_ptr<uint8_t, decltype(&std::free)> target(static_cast<uint8_t*>(std::malloc(PNG_IMAGE_SIZE(image))),
                                                                &std::free);
    if (!target || !png_image_finish_read(&image, nullptr, target.get(), 0, nullptr))
        return -1;
    benchmark::DoNotOptimize(target.get()[0]);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_DecodePng2048_OursVsSimplified(benchmark::State& state)
{
    const Bytes& png = largePng();
    const double megabytes = 2048.0 * 2048.0 * 4.0 / 1e6;
    double ours = 0;
    double theirs = 0;
    for (auto _ : state) {
        ours += decodeOurs(png);
        theirs += decodeSimplified(png);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_MBps"] = megabytes * n / ours;
    state.counters["libpng_simplified_MBps"] = megabytes * n / theirs;
    state.counters["ratio"] = theirs / ours; // our speed relative to libpng's, >= 0.8 wanted
}
BENCHMARK(BM_DecodePng2048_OursVsSimplified)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_DecodeApng100Frames256(benchmark::State& state)
{
    static const Bytes apng = animation(256, 100);
    for (auto _ : state) {
        DecodedPng out;
        if (decodePngMemory(apng.data(), apng.size(), &out) != 0) {
            state.SkipWithError("decode failed");
            return;
        }
        benchmark::DoNotOptimize(out.pixels[0]);
        freeDecodedPng(out);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_DecodeApng100Frames256)->Unit(benchmark::kMillisecond);

}
