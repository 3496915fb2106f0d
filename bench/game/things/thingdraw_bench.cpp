// Thing types: one cell drawn into a real draw pool beside a plain textured
// rectangle of the same place, and the atlases of a whole outfit built.
#include "app/core/logger.h"
#include "game/kit/datwriter.h"
#include "game/kit/spritewriter.h"
#include "game/things/sprites/spritemanager.h"
#include "game/things/types/thingtype.h"
#include "graphics/drawpool/drawpoolmanager.h"
#include "net/gamehook.h"
#include "resources/filestream.h"
#include "resources/resourcemanager.h"

#include "benchclock.h"
#include "../../benchfiles.h"
#include "heapcounter.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

namespace {

constexpr int DrawsPerFrame = 1000;

// A sprite file and one record in a scratch folder of the file system.
class ThingScene
{
public:
    explicit ThingScene(const qentest::DatRecord& record, ThingCategory category)
    {
        g_logger.setLevel(Fw::LogError);
        g_gameHook.setClientVersion(772);
        const std::string sprite = qentest::SprPixels().solid(100, 900, { 200, 40, 40, 255 }).bytes();
        const std::string mask = qentest::SprPixels().solid(0, 512, { 255, 0, 0, 255 }).solid(0, 512, { 0, 255, 0, 255 }).bytes();
        m_files.write("things.spr", qentest::sprFile(1, { sprite, mask }));
        m_files.write("record.bin", qentest::datRecord(record));
        g_sprites.loadSpr("/things");
        m_record = g_resources.openFile("/record.bin");
        m_record->cache();
        m_category = category;
    }
    ~ThingScene()
    {
        m_record.reset();
        g_sprites.unload();
    }

    ThingTypePtr read()
    {
        m_record->seek(0);
        auto type = std::make_shared<ThingType>();
        type->unserialize(100, m_category, *m_record);
        return type;
    }

private:
    BenchFiles m_files{ "thingdraw" };
    FileStreamPtr m_record;
    ThingCategory m_category{ ThingCategoryItem };
};

void BM_ThingTypeDraw(benchmark::State& state)
{
    ThingScene scene(qentest::plainDatRecord(1), ThingCategoryItem);
    const ThingTypePtr type = scene.read();
    g_drawPool.init(32);
    g_drawPool.select(DrawPoolMap);
    DrawPool& pool = *g_drawPool.get(DrawPoolMap);
    const TexturePtr texture = type->getTexture(0).texture.load();
    const TextureCell cell = type->getTexture(0).cells.front();

    auto things = [&] {
        pool.resetState();
        for (int i = 0; i < DrawsPerFrame; ++i)
            type->draw(Point((i % 40) * 32 + 31, (i / 40) * 32 + 31), 0, 0, 0, 0, 0, Color::white);
    };
    auto plain = [&] {
        pool.resetState();
        for (int i = 0; i < DrawsPerFrame; ++i) {
            const Rect dest(Point((i % 40) * 32 + 31, (i / 40) * 32 + 31) + cell.opaqueOffset, cell.opaqueRect.size());
            g_drawPool.addTexturedRect(dest, texture, cell.opaqueRect, Color::white);
        }
    };
    for (int i = 0; i < 20; ++i) {
        things();
        plain();
    }

    size_t allocations = 0;
    size_t plainAllocations = 0;
    for (auto _ : state) {
        const size_t before = thingsheap::allocations.load();
        things();
        const size_t between = thingsheap::allocations.load();
        plain();
        allocations += between - before;
        plainAllocations += thingsheap::allocations.load() - between;
    }
    const double draws = static_cast<double>(state.iterations()) * DrawsPerFrame;
    state.counters["allocs/draw"] = static_cast<double>(allocations) / draws;
    state.counters["allocs/plain rect"] = static_cast<double>(plainAllocations) / draws;
    const double thingSeconds = secondsOf(things, 200);
    const double plainSeconds = secondsOf(plain, 200);
    state.counters["ns/draw"] = thingSeconds * 1e9 / DrawsPerFrame;
    state.counters["ns/plain rect"] = plainSeconds * 1e9 / DrawsPerFrame;
    state.counters["draw/plain rect"] = thingSeconds / plainSeconds;
    pool.resetState();
    g_drawPool.resetSelectedPool();
    g_drawPool.terminate();
}
BENCHMARK(BM_ThingTypeDraw)->Unit(benchmark::kMicrosecond);

// Eight phases of a 2 x 2 outfit with four patterns and a mask layer.
void BM_OutfitAtlases(benchmark::State& state)
{
    qentest::DatRecord record;
    qentest::DatFrameGroup& group = record.groups.front();
    group.width = group.height = 2;
    group.exactSize = 64;
    group.layers = 2;
    group.patternX = 4;
    group.phases = 8;
    for (int frame = 0; frame < 8 * 4; ++frame) {
        group.sprites.insert(group.sprites.end(), 4, 1);
        group.sprites.insert(group.sprites.end(), 4, 2);
    }
    ThingScene scene(record, ThingCategoryCreature);
    for (auto _ : state) {
        const ThingTypePtr type = scene.read();
        for (int phase = 0; phase < 8; ++phase)
            type->buildTexture(phase);
        benchmark::DoNotOptimize(type->getTextures().back().texture.load());
    }
}
BENCHMARK(BM_OutfitAtlases)->Unit(benchmark::kMillisecond);

}
