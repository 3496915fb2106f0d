#include "../../allocations.h"
#include "../../scriptcompare.h"

#include "script/api/framework/applicationapi.h"
#include "script/api/game/gameapi.h"
#include "script/luainterface.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <functional>

// The client registration after the framework's, and both into a fresh
// script state: the time, the Lua heap left behind (after a full collection)
// and the C++ heap allocations. The framework's alone is timed with the core
// API benchmarks.

namespace {

double luaHeapBytes()
{
    lua_State* L = g_lua.getCurrentState();
    lua_gc(L, LUA_GCCOLLECT, 0);
    return scriptcompare::luaHeapBytes(L);
}

// Times `measured` after `before` has run in a fresh state each iteration.
void timeRegistration(benchmark::State& state, const std::function<void()>& before, const std::function<void()>& measured)
{
    double luaBytes = 0;
    size_t allocations = 0;
    size_t bindings = 0;
    for (auto _ : state) {
        state.PauseTiming();
        g_lua.init();
        before();
        const double heapBefore = luaHeapBytes();
        const size_t recordsBefore = g_lua.getBindings().size();
        const size_t allocationsBefore = benchheap::allocations.load();
        state.ResumeTiming();
        measured();
        state.PauseTiming();
        allocations = benchheap::allocations.load() - allocationsBefore;
        bindings = g_lua.getBindings().size() - recordsBefore;
        luaBytes = luaHeapBytes() - heapBefore;
        g_lua.terminate();
        state.ResumeTiming();
    }
    state.counters["lua_heap_KiB"] = luaBytes / 1024.0;
    state.counters["allocations"] = static_cast<double>(allocations);
    state.counters["records"] = static_cast<double>(bindings);
}

}

static void BM_BothRegistrations(benchmark::State& state)
{
    timeRegistration(state, [] {}, [] {
        script::registerFrameworkApi();
        script::registerGameApi();
    });
}
BENCHMARK(BM_BothRegistrations)->Unit(benchmark::kMicrosecond);

static void BM_ClientRegistration(benchmark::State& state)
{
    timeRegistration(state, [] { script::registerFrameworkApi(); }, [] { script::registerGameApi(); });
}
BENCHMARK(BM_ClientRegistration)->Unit(benchmark::kMicrosecond);
