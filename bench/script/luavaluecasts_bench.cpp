#include "../scriptcompare.h"
#include "script/luavaluecasts.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <string>
#include <vector>

namespace {

void pushExpr(const char* expr)
{
    luaL_loadstring(g_lua.getCurrentState(), (std::string("return ") + expr).c_str());
    lua_call(g_lua.getCurrentState(), 0, 1);
}

template<typename T>
void castTop(benchmark::State& state, const char* expr)
{
    scriptcompare::ScriptState lua;
    pushExpr(expr);
    for (auto _ : state) {
        T value = g_lua.castValue<T>(-1);
        benchmark::DoNotOptimize(value);
    }
}

}

// The reads of every bound call: no allocation on the scalar paths.
static void BM_CastInt(benchmark::State& state) { castTop<int>(state, "12345"); }
BENCHMARK(BM_CastInt);

static void BM_CastByteFromNumericString(benchmark::State& state) { castTop<unsigned char>(state, "'200'"); }
BENCHMARK(BM_CastByteFromNumericString);

static void BM_CastUint64(benchmark::State& state) { castTop<uint64_t>(state, "2^40"); }
BENCHMARK(BM_CastUint64);

static void BM_CastString(benchmark::State& state) { castTop<std::string>(state, "'a short text'"); }
BENCHMARK(BM_CastString);

static void BM_CastColorTable(benchmark::State& state) { castTop<Color>(state, "{r = 1, g = 2, b = 3, a = 4}"); }
BENCHMARK(BM_CastColorTable);

static void BM_CastStringVector(benchmark::State& state)
{
    castTop<std::vector<std::string>>(state, "{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}");
}
BENCHMARK(BM_CastStringVector);

static void BM_PushRect(benchmark::State& state)
{
    scriptcompare::ScriptState lua;
    const Rect rect(1, 2, 3, 4);
    for (auto _ : state) {
        push_luavalue(rect);
        g_lua.pop();
    }
}
BENCHMARK(BM_PushRect);

static void BM_PushIntVector(benchmark::State& state)
{
    scriptcompare::ScriptState lua;
    const std::vector<int> values(static_cast<size_t>(state.range(0)), 7);
    for (auto _ : state) {
        push_luavalue(values);
        g_lua.pop();
    }
}
BENCHMARK(BM_PushIntVector)->Arg(8)->Arg(512);
