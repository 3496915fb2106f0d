#include "../scriptcompare.h"

#include "app/core/eventdispatcher.h"
#include "script/luacallback.h"
#include "script/luaglobalfield.h"
#include "script/luaobjectfield.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>

// Engine events raised into script handlers: on an object's field table
// (handler cache) and in a global table, and script functions run as
// dispatcher callbacks. Each reports its heap allocations per raise.

class BenchProbe : public LuaObject
{
};

namespace {

struct ScriptState : scriptcompare::ScriptState
{
    ScriptState() : scriptcompare::ScriptState("BenchProbe") {}
};

template<typename Raise>
void measure(benchmark::State& state, Raise&& raise)
{
    size_t allocations = 0;
    for (auto _ : state) {
        const size_t before = benchheap::allocations.load(std::memory_order_relaxed);
        raise();
        allocations += benchheap::allocations.load(std::memory_order_relaxed) - before;
    }
    state.counters["allocs/raise"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}

void BM_ObjectRaiseCachedMiss(benchmark::State& state)
{
    ScriptState lua;
    auto probe = std::make_shared<BenchProbe>();
    probe->callLuaField("onMissing");
    measure(state, [&] { probe->callLuaField("onMissing"); });
}
BENCHMARK(BM_ObjectRaiseCachedMiss);

// A new object each time: the full look-up and the cache's first entry.
void BM_ObjectFirstRaiseOfMissingName(benchmark::State& state)
{
    ScriptState lua;
    measure(state, [] {
        auto probe = std::make_shared<BenchProbe>();
        probe->callLuaField("onMissing");
    });
    g_lua.collectGarbage();
}
BENCHMARK(BM_ObjectFirstRaiseOfMissingName);

void BM_ObjectRaiseTrivialHandler(benchmark::State& state)
{
    ScriptState lua;
    auto probe = std::make_shared<BenchProbe>();
    g_lua.pushObject(probe);
    g_lua.setGlobal("probe");
    g_lua.runBuffer("probe.onX = function(self) end", "bench");
    measure(state, [&] { probe->callLuaField("onX"); });
    g_lua.collectGarbage();
}
BENCHMARK(BM_ObjectRaiseTrivialHandler);

void BM_GlobalRaiseNilField(benchmark::State& state)
{
    ScriptState lua;
    g_lua.runBuffer("g_game = {}", "bench");
    measure(state, [] { g_lua.callGlobalField("g_game", "onMissing", 1); });
}
BENCHMARK(BM_GlobalRaiseNilField);

void BM_GlobalRaiseFunction(benchmark::State& state)
{
    ScriptState lua;
    g_lua.runBuffer("g_game = { onX = function(n) end }", "bench");
    measure(state, [] { g_lua.callGlobalField("g_game", "onX", 1); });
}
BENCHMARK(BM_GlobalRaiseFunction);

// 100,000 script functions posted as events and run by one poll.
void BM_ScriptCallbacks100000OnePoll(benchmark::State& state)
{
    constexpr int Count = 100000;
    ScriptState lua;
    g_dispatcher.init();
    g_lua.runBuffer("count = 0 held = function() count = count + 1 end", "bench");
    g_lua.getGlobal("held");
    const auto callback = g_lua.castValue<std::function<void()>>(-1);
    g_lua.pop();
    for (auto _ : state) {
        for (int i = 0; i < Count; ++i)
            g_dispatcher.addEvent(callback);
        g_dispatcher.poll();
    }
    state.counters["callbacks/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * Count, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScriptCallbacks100000OnePoll)->Unit(benchmark::kMillisecond);

}
