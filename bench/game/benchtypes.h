#pragma once

// What the game model's benchmarks share: fixture types on a temporary
// folder, a light sink that counts and the per-call counters.
#include "../allocations.h"
#include "../benchfiles.h"

#include "app/core/logger.h"
#include "game/creatures/creature.h"
#include "game/kit/fixturetypes.h"
#include "game/kit/spritewriter.h"
#include "game/things/sprites/spritemanager.h"
#include "game/things/drawing/lightsink.h"
#include "game/things/types/thingtypemanager.h"
#include "graphics/drawpool/drawpoolmanager.h"
#include "net/gamefeature.h"
#include "net/gamehook.h"
#include "resources/resourcemanager.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace gamebench {

constexpr int Things = 10000;
constexpr int Types = 50;

// Effects 1..50 of three to eight phases with enhanced animations,
// creature 1, always animated, for the effects that follow an outfit, and
// missile 1 on 3 × 3 patterns with a light; every cell shows sprite 1.
class TypesFixture
{
public:
    TypesFixture()
    {
        g_logger.setLevel(Fw::LogError);
        qentest::FixtureTypes types;
        types.items.push_back(drawn(qentest::FixtureType()));
        types.creatures.push_back(drawn(qentest::FixtureType().patterns(4).phases(4, 150).flag(ThingAttrAnimateAlways)));
        types.missiles.push_back(drawn(qentest::FixtureType().patterns(3, 3).light(2, 215)));
        for (int i = 0; i < Types; ++i)
            types.effects.push_back(
                drawn(qentest::FixtureType().phases(static_cast<uint8_t>(3 + i % 6), 75 + 25 * (i % 4), i % 3 == 0 ? -1 : 0)));
        m_files.write("bench.dat", types.dat());
        m_files.write("bench.spr", qentest::sprFile(1, { qentest::SprPixels().solid(0, 1024, { 200, 120, 40, 255 }).bytes() }));
        g_gameHook.setClientVersion(qentest::FixtureTypes::Version);
        g_gameHook.setFeature(Kvc::GameEnhancedAnimations, true);
        g_things.init();
        m_loaded = g_things.loadDat("/bench.dat") && g_sprites.loadSpr("/bench");
    }
    ~TypesFixture()
    {
        g_sprites.unload();
        g_things.clear();
    }
    bool loaded() const { return m_loaded; }

private:
    static qentest::FixtureType drawn(qentest::FixtureType type)
    {
        const qentest::DatFrameGroup& g = type.group;
        const size_t count = size_t{ g.width } * g.height * g.layers * g.patternX * g.patternY * g.patternZ.value_or(1) * g.phases;
        return type.sprites(std::vector<uint32_t>(count, 1));
    }
    BenchFiles m_files{ "game" };
    bool m_loaded = false;
};

// The map pool selected for drawing, its frames handed on as the map
// view's are, so their buffers come back for the next one.
class MapPool
{
public:
    MapPool()
    {
        g_drawPool.init(32);
        g_drawPool.select(DrawPoolMap);
        m_pool = g_drawPool.get(DrawPoolMap);
    }
    ~MapPool()
    {
        g_drawPool.resetSelectedPool();
        g_drawPool.terminate();
    }
    MapPool(const MapPool&) = delete;
    MapPool& operator=(const MapPool&) = delete;
    void beginFrame() { m_pool->resetState(); }
    void endFrame()
    {
        m_pool->publishFrame();
        m_pool->takeFrame();
    }

private:
    DrawPool* m_pool{ nullptr };
};

class CountingSink : public LightSink
{
public:
    void addLightSource(const Point&, const Light&, float) override { ++count; }
    size_t count = 0;
};

// A named creature of type 1 at speed 220, its bars at the health given.
inline CreaturePtr namedCreature(int index, uint8_t health)
{
    auto creature = std::make_shared<Creature>();
    Outfit look;
    look.setCategory(ThingCategoryCreature);
    look.setId(1);
    creature->setOutfit(look, false);
    creature->setCreatureId(0x40000000u + static_cast<uint32_t>(index) + 1);
    creature->setName("Creature " + std::to_string(index));
    creature->setHealthPercent(health);
    creature->setSpeed(220);
    return creature;
}

// A creature standing still steps to the tile beside it, east on even rows
// and west on odd ones, so that walkers go back and forth.
inline void stepAside(Creature& creature)
{
    if (creature.isWalking())
        return;
    const Position from = creature.getPosition();
    const Position to(from.x + (from.y % 2 == 0 ? 1 : -1), from.y, from.z);
    creature.setPosition(to);
    creature.walk(from, to);
}

// Per call of `calls` a frame, and allocations a frame.
inline void reportPerCall(benchmark::State& state, size_t allocations, int calls = Things)
{
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * calls);
    state.counters["ns/call"] = benchmark::Counter(static_cast<double>(state.iterations()) * calls,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs/frame"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}

} // namespace gamebench
