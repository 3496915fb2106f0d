// Sprite stores: one sheet decoded beside liblzma's plain raw decode of the
// same stream, and SPR sprites read on one and on eight threads.
#include "app/core/logger.h"
#include "game/kit/spritewriter.h"
#include "game/things/sprites/spriteappearances.h"
#include "game/things/sprites/spritemanager.h"
#include "graphics/textures/image.h"
#include "net/gamehook.h"
#include "resources/resourcemanager.h"

#include "../../benchfiles.h"
#include "heapcounter.h"

#include <benchmark/benchmark.h>
#include <lzma.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

class ScratchFolder
{
public:
    ScratchFolder() { g_logger.setLevel(Fw::LogError); }
    ~ScratchFolder()
    {
        g_sprites.unload();
        g_spriteAppearances.unload();
    }
    void write(const std::string& name, const std::string& bytes) { m_files.write(name, bytes); }

private:
    BenchFiles m_files{ "sprites" };
};

// liblzma alone over the stream of a sheet file built by the kit (its head
// is 23 bytes), as a one-off decode of it would go; false when it does not
// decode.
bool plainDecode(const std::string& file, uint8_t* out)
{
    constexpr size_t Head = 23;
    const auto properties = static_cast<uint8_t>(file[Head - 13]);
    lzma_options_lzma options{};
    options.lc = properties % 9;
    options.lp = (properties / 9) % 5;
    options.pb = properties / 45;
    options.dict_size = 1 << 20;
    const lzma_filter filters[2] = { { LZMA_FILTER_LZMA1, &options }, { LZMA_VLI_UNKNOWN, nullptr } };
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_raw_decoder(&stream, filters) != LZMA_OK)
        return false;
    stream.next_in = reinterpret_cast<const uint8_t*>(file.data()) + Head;
    stream.avail_in = file.size() - Head;
    stream.next_out = out;
    stream.avail_out = SpriteAppearances::BitmapBytes;
    const lzma_ret result = lzma_code(&stream, LZMA_RUN);
    const bool whole = stream.avail_out == 0 || result == LZMA_STREAM_END;
    lzma_end(&stream);
    return whole;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each round loads the sheet anew and then decodes its bytes with liblzma
// alone, so both see the same machine. The sheet has the long name of a
// real catalogue's.
void BM_SheetLoad(benchmark::State& state)
{
    ScratchFolder folder;
    const std::string file = qentest::sheetFile(qentest::sheetBitmap(qentest::numberedSheet(32, 32)));
    const std::string name = "sprites-" + std::string(64, 'c') + ".bmp.lzma";
    folder.write("things/" + name, file);
    g_spriteAppearances.setPath("/things/");
    std::unique_ptr<uint8_t[]> plainOut(new uint8_t[SpriteAppearances::BitmapBytes]);
    size_t allocations = 0;
    double engineSeconds = 0;
    double plainSeconds = 0;
    for (auto _ : state) {
        g_spriteAppearances.unload();
        auto sheet = std::make_shared<SpriteSheet>(1, 144, 0, name);
        g_spriteAppearances.addSpriteSheet(sheet);
        const size_t before = thingsheap::allocations.load();
        auto start = std::chrono::steady_clock::now();
        if (!g_spriteAppearances.loadSpriteSheet(sheet))
            state.SkipWithError("sheet failed");
        engineSeconds += secondsSince(start);
        allocations += thingsheap::allocations.load() - before;

        start = std::chrono::steady_clock::now();
        if (!plainDecode(file, plainOut.get()))
            state.SkipWithError("plain decode failed");
        plainSeconds += secondsSince(start);
        benchmark::DoNotOptimize(plainOut.get());
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["allocs/sheet"] = static_cast<double>(allocations) / iterations;
    state.counters["engine ms"] = engineSeconds / iterations * 1000;
    state.counters["plain lzma ms"] = plainSeconds / iterations * 1000;
    state.counters["engine/plain lzma"] = plainSeconds > 0 ? engineSeconds / plainSeconds : 0;
}
BENCHMARK(BM_SheetLoad)->Unit(benchmark::kMillisecond);

// Sprites of S x S pixels, each one run of colour after a few clear pixels.
void BM_SprSprites(benchmark::State& state)
{
    static ScratchFolder folder;
    const int side = static_cast<int>(state.range(0));
    if (state.thread_index() == 0) {
        g_gameHook.setSpriteSize(static_cast<uint8_t>(side));
        std::vector<std::optional<std::string>> sprites;
        for (int i = 0; i < 512; ++i)
            sprites.push_back(qentest::SprPixels().solid(8, static_cast<uint16_t>(side * side - 8), { 1, 2, 3, 255 }).bytes());
        folder.write("bench.spr", qentest::sprFile(1, sprites));
        g_sprites.loadSpr("/bench");
    }
    // Threads share the one cached handle: a busy handle answers "loading",
    // so only the sprites served count.
    size_t allocations = 0;
    int64_t served = 0;
    uint32_t id = 1;
    for (auto _ : state) {
        bool loading = false;
        const size_t before = thingsheap::allocations.load();
        ImagePtr image = g_sprites.getSpriteImage(id, loading);
        if (image) {
            allocations += thingsheap::allocations.load() - before;
            ++served;
        }
        benchmark::DoNotOptimize(image);
        id = id % 512 + 1;
    }
    state.SetItemsProcessed(served);
    state.counters["allocs/sprite"] = served ? static_cast<double>(allocations) / static_cast<double>(served) : 0;
    // What an image of the size takes on its own, the floor of the count
    // above (with eight threads, the others' allocations count too).
    if (state.thread_index() == 0) {
        const size_t before = thingsheap::allocations.load();
        benchmark::DoNotOptimize(std::make_shared<Image>(Size(side, side), 4));
        state.counters["allocs/bare image"] = static_cast<double>(thingsheap::allocations.load() - before);
    }
}
BENCHMARK(BM_SprSprites)->ArgName("side")->Arg(32)->Arg(64)->Threads(1)->Threads(8)->UseRealTime();

}
