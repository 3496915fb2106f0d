#pragma once

// Runs a script loop of registered engine calls beside the same loop of
// hand-written references: both times per call, their ratio, and the
// registered side's heap allocations per call (allocations.h).

#include "allocations.h"

#include "script/luainterface.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <chrono>
#include <string>

namespace scriptcompare {

constexpr int Calls = 1000000;

// `locals` declares the globals the body uses as locals of the chunk.
inline int loadLoop(const std::string& locals, const std::string& body)
{
    const std::string code = locals + " for i = 1, " + std::to_string(Calls) + " do " + body + " end";
    luaL_loadstring(g_lua.getCurrentState(), code.c_str());
    return g_lua.ref();
}

inline double runLoop(int loop)
{
    g_lua.getRef(loop);
    const auto start = std::chrono::steady_clock::now();
    g_lua.safeCall(0, 0);
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
}

inline void comparePair(benchmark::State& state, const std::string& locals, const std::string& referenceBody,
                        const std::string& boundBody)
{
    const int reference = loadLoop(locals, referenceBody);
    const int bound = loadLoop(locals, boundBody);
    runLoop(reference);
    runLoop(bound);
    double referenceNs = 0;
    double boundNs = 0;
    size_t allocations = 0;
    for (auto _ : state) {
        referenceNs += runLoop(reference);
        const size_t before = benchheap::allocations.load(std::memory_order_relaxed);
        boundNs += runLoop(bound);
        allocations += benchheap::allocations.load(std::memory_order_relaxed) - before;
    }
    const double calls = static_cast<double>(state.iterations()) * Calls;
    state.counters["reference ns/call"] = referenceNs / calls;
    state.counters["bound ns/call"] = boundNs / calls;
    state.counters["ratio"] = boundNs / referenceNs;
    state.counters["allocs/call"] = static_cast<double>(allocations) / calls;
}

}
