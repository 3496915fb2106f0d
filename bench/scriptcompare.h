#pragma once

// The parts script benchmarks share: a script state for the run, script
// loops timed with their heap allocations (allocations.h), and a loop of
// registered engine calls run beside the same loop of hand-written
// references: both times per call, their ratio, and the registered side's
// heap allocations per call.

#include "allocations.h"

#include "script/luainterface.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <chrono>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace scriptcompare {

constexpr int Calls = 1000000;

// A fresh script state for one benchmark, with the benchmark's own class
// registered when it names one.
struct ScriptState
{
    explicit ScriptState(std::string_view className = {})
    {
        g_lua.init();
        if (!className.empty())
            g_lua.registerClass(className);
    }
    ~ScriptState() { g_lua.terminate(); }
    ScriptState(const ScriptState&) = delete;
    ScriptState& operator=(const ScriptState&) = delete;
};

// Hand-written references as globals of their names.
inline void setFunctions(std::initializer_list<std::pair<const char*, lua_CFunction>> functions)
{
    for (const auto& [name, function] : functions) {
        g_lua.pushCFunction(function);
        g_lua.setGlobal(name);
    }
}

inline void setObject(const char* name, const LuaObjectPtr& object)
{
    g_lua.pushObject(object);
    g_lua.setGlobal(name);
}

// The script heap in bytes.
inline double luaHeapBytes(lua_State* L)
{
    return lua_gc(L, LUA_GCCOUNT, 0) * 1024.0 + lua_gc(L, LUA_GCCOUNTB, 0);
}

// `locals` declares the globals the body uses as locals of the chunk.
inline int loadLoop(const std::string& locals, const std::string& body, int calls = Calls)
{
    const std::string code = locals + " for i = 1, " + std::to_string(calls) + " do " + body + " end";
    luaL_loadstring(g_lua.getCurrentState(), code.c_str());
    return g_lua.ref();
}

struct Run
{
    double ns;
    size_t allocations;
};

// One run of a loaded loop: its time and the heap allocations it made.
inline Run timedRun(int loop)
{
    const size_t before = benchheap::allocations.load(std::memory_order_relaxed);
    g_lua.getRef(loop);
    const auto start = std::chrono::steady_clock::now();
    g_lua.safeCall(0, 0);
    const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    return { ns, benchheap::allocations.load(std::memory_order_relaxed) - before };
}

// The loaded loop once per benchmark iteration, its times and allocations summed.
inline Run timedRuns(benchmark::State& state, int loop)
{
    Run total{ 0, 0 };
    for (auto _ : state) {
        const Run run = timedRun(loop);
        total.ns += run.ns;
        total.allocations += run.allocations;
    }
    return total;
}

inline void comparePair(benchmark::State& state, const std::string& locals, const std::string& referenceBody,
                        const std::string& boundBody)
{
    const int reference = loadLoop(locals, referenceBody);
    const int bound = loadLoop(locals, boundBody);
    timedRun(reference);
    timedRun(bound);
    double referenceNs = 0;
    double boundNs = 0;
    size_t allocations = 0;
    for (auto _ : state) {
        referenceNs += timedRun(reference).ns;
        const Run run = timedRun(bound);
        boundNs += run.ns;
        allocations += run.allocations;
    }
    const double calls = static_cast<double>(state.iterations()) * Calls;
    state.counters["reference ns/call"] = referenceNs / calls;
    state.counters["bound ns/call"] = boundNs / calls;
    state.counters["ratio"] = boundNs / referenceNs;
    state.counters["allocs/call"] = static_cast<double>(allocations) / calls;
}

}
