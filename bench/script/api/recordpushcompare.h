#pragma once

// A record push timed beside a hand-written push of the same table straight
// on the Lua API: time per push, their ratio, and the C++ heap allocations
// of the record push (the script heap is Lua's own and not counted).

#include "../../allocations.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <chrono>
#include <cstddef>
#include <string>

namespace recordpush {

// The hand-written side's field sets, on the table on top of the stack.
inline void setInteger(lua_State* L, const char* key, lua_Integer value)
{
    lua_pushinteger(L, value);
    lua_setfield(L, -2, key);
}

inline void setNumber(lua_State* L, const char* key, double value)
{
    lua_pushnumber(L, value);
    lua_setfield(L, -2, key);
}

inline void setString(lua_State* L, const char* key, const std::string& value)
{
    lua_pushlstring(L, value.data(), value.size());
    lua_setfield(L, -2, key);
}

inline void setBoolean(lua_State* L, const char* key, bool value)
{
    lua_pushboolean(L, value);
    lua_setfield(L, -2, key);
}

struct Run
{
    double ns{ 0 };
    size_t allocations{ 0 };
};

// Each run starts from a collected heap, so that neither side pays for the
// other's garbage.
template<typename Push>
Run timedPushes(lua_State* L, int pushes, Push&& push)
{
    lua_gc(L, LUA_GCCOLLECT, 0);
    const int top = lua_gettop(L);
    const size_t before = benchheap::allocations.load(std::memory_order_relaxed);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < pushes; ++i) {
        push();
        lua_settop(L, top);
    }
    const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    return { ns, benchheap::allocations.load(std::memory_order_relaxed) - before };
}

template<typename Reference, typename Form>
void compare(benchmark::State& state, lua_State* L, int pushesPerRun, Reference&& reference, Form&& form)
{
    timedPushes(L, pushesPerRun, reference);
    timedPushes(L, pushesPerRun, form);
    Run total;
    double referenceNs = 0;
    for (auto _ : state) {
        referenceNs += timedPushes(L, pushesPerRun, reference).ns;
        const Run run = timedPushes(L, pushesPerRun, form);
        total.ns += run.ns;
        total.allocations += run.allocations;
    }
    const double pushes = static_cast<double>(state.iterations()) * pushesPerRun;
    state.counters["reference ns/push"] = referenceNs / pushes;
    state.counters["form ns/push"] = total.ns / pushes;
    state.counters["ratio"] = total.ns / referenceNs;
    state.counters["allocs/push"] = static_cast<double>(total.allocations) / pushes;
}

} // namespace recordpush
