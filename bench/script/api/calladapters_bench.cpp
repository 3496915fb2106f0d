#include "../../scriptcompare.h"

#include "game/session/game.h"
#include "game/objects/item.h"
#include "game/map/core/map.h"
#include "game/map/core/tile.h"
#include "game/creatures/monster.h"
#include "script/api/framework/applicationapi.h"
#include "script/api/game/gameapi.h"
#include "script/luaobjectuserdata.h"
#include "game/luavalues/gameluavalues.h"
#include "script/luavaluecasts.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <memory>
#include <string>
#include <vector>

// Registered members beside hand-written native functions doing the same
// work, called the same way from Lua: a member reached through the object's
// class table, a singleton's member through its table.

namespace {

template<typename T>
T* objectAt(lua_State* L, int index)
{
    const luaobject::Userdata* data = luaobject::userdataAt(L, index);
    return data ? luaobject::downcast<T>(data->object.get()) : nullptr;
}

int referenceGetPosition(lua_State* L)
{
    const Creature* creature = objectAt<Creature>(L, 1);
    return push_luavalue(creature ? creature->getPosition() : Position());
}

int referenceGetTopThing(lua_State* L)
{
    const Tile* tile = objectAt<Tile>(L, 1);
    const ThingPtr thing = tile ? tile->getTopThing() : nullptr;
    if (!thing) {
        lua_pushnil(L);
        return 1;
    }
    g_lua.pushObject(thing);
    return 1;
}

int referenceIsOnline(lua_State* L)
{
    lua_pushboolean(L, g_game.isOnline() ? 1 : 0);
    return 1;
}

int referenceGetSpectators(lua_State* L)
{
    Position center;
    if (!luavalue_cast(1, center))
        return luaL_error(L, "not a position");
    const std::vector<CreaturePtr> creatures = g_map.getSpectators(center, lua_toboolean(L, 2) != 0);
    lua_createtable(L, static_cast<int>(creatures.size()), 0);
    for (size_t i = 0; i < creatures.size(); ++i) {
        g_lua.pushObject(creatures[i]);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

constexpr Position Center(100, 100, 7);

struct AdapterState : scriptcompare::ScriptState
{
    std::vector<CreaturePtr> creatures;

    explicit AdapterState(int creatureCount = 1)
    {
        script::registerFrameworkApi();
        script::registerGameApi();
        g_map.init();
        const TilePtr tile = g_map.createTile(Center);
        tile->addThing(Item::create(100), -1);
        // Within the aware range around the centre, a few to a tile.
        for (int i = 0; i < creatureCount; ++i) {
            const auto creature = std::make_shared<Monster>();
            creature->setCreatureId(0x40000000u + static_cast<uint32_t>(i));
            g_map.addThing(creature, Position(Center.x - 8 + i % 17, Center.y - 6 + (i / 17) % 13, Center.z));
            creatures.push_back(creature);
        }
        scriptcompare::setObject("creature", creatures.front());
        scriptcompare::setObject("tile", tile);
        // Each reference sits in the table its bound twin sits in.
        scriptcompare::setFunctions({ { "referenceGetPosition", &referenceGetPosition },
                                      { "referenceGetTopThing", &referenceGetTopThing },
                                      { "referenceIsOnline", &referenceIsOnline },
                                      { "referenceGetSpectators", &referenceGetSpectators } });
        luaL_dostring(g_lua.getCurrentState(), R"(
            local function beside(object, bound, reference)
                for _, t in ipairs({ Monster, Creature, Thing, AttachableObject, Tile }) do
                    if rawget(t, bound) then rawset(t, reference, _G[reference]) return end
                end
            end
            beside(creature, 'getPosition', 'referenceGetPosition')
            beside(tile, 'getTopThing', 'referenceGetTopThing')
            g_game.referenceIsOnline = referenceIsOnline
            g_map.referenceGetSpectators = referenceGetSpectators
        )");
    }
    ~AdapterState() { g_map.shutdown(); }
};

const char* const Locals = "local creature, tile, g_game, g_map = creature, tile, g_game, g_map local pos = { x = 100, y = 100, z = 7 }";

}

static void BM_CreatureGetPositionBesideReference(benchmark::State& state)
{
    AdapterState lua;
    scriptcompare::comparePair(state, Locals, "creature:referenceGetPosition()", "creature:getPosition()");
}
BENCHMARK(BM_CreatureGetPositionBesideReference)->Unit(benchmark::kMillisecond);

static void BM_TileGetTopThingBesideReference(benchmark::State& state)
{
    AdapterState lua;
    scriptcompare::comparePair(state, Locals, "tile:referenceGetTopThing()", "tile:getTopThing()");
}
BENCHMARK(BM_TileGetTopThingBesideReference)->Unit(benchmark::kMillisecond);

static void BM_GameIsOnlineBesideReference(benchmark::State& state)
{
    AdapterState lua;
    scriptcompare::comparePair(state, Locals, "g_game.referenceIsOnline()", "g_game.isOnline()");
}
BENCHMARK(BM_GameIsOnlineBesideReference)->Unit(benchmark::kMillisecond);

// Per call and per creature pushed.
static void BM_MapGetSpectatorsBesideReference(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    AdapterState lua(count);
    const int calls = 200000 / count;
    const int reference = scriptcompare::loadLoop(Locals, "g_map.referenceGetSpectators(pos, false)", calls);
    const int bound = scriptcompare::loadLoop(Locals, "g_map.getSpectators(pos, false)", calls);
    scriptcompare::timedRun(reference);
    scriptcompare::timedRun(bound);
    double referenceNs = 0;
    double boundNs = 0;
    size_t allocations = 0;
    for (auto _ : state) {
        referenceNs += scriptcompare::timedRun(reference).ns;
        const scriptcompare::Run run = scriptcompare::timedRun(bound);
        boundNs += run.ns;
        allocations += run.allocations;
        lua_gc(g_lua.getCurrentState(), LUA_GCCOLLECT, 0);
    }
    const double total = static_cast<double>(state.iterations()) * calls;
    const size_t found = g_map.getSpectators(Center, false).size();
    state.counters["creatures"] = static_cast<double>(found);
    state.counters["reference ns/call"] = referenceNs / total;
    state.counters["bound ns/call"] = boundNs / total;
    state.counters["bound ns/creature"] = boundNs / total / static_cast<double>(found);
    state.counters["ratio"] = boundNs / referenceNs;
    state.counters["allocs/call"] = static_cast<double>(allocations) / total;
}
BENCHMARK(BM_MapGetSpectatorsBesideReference)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
