#include "../allocations.h"

#include "script/luabinder.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <string_view>

class BenchNamed : public LuaObject
{
public:
    std::string getName() const { return "short name"; }
};

namespace {

constexpr int Calls = 1000000;
size_t g_sunk = 0;

int add(int a, int b) { return a + b; }
void sink(std::string_view text) { g_sunk += text.size(); }

int handAdd(LuaInterface* lua)
{
    const int sum = add(lua->toInteger(1), lua->toInteger(2));
    lua->clearStack();
    lua->pushInteger(sum);
    return 1;
}

int handGetName(LuaInterface* lua)
{
    const auto object = std::dynamic_pointer_cast<BenchNamed>(lua->toObject(1));
    lua->clearStack();
    lua->pushString(object ? object->getName() : std::string());
    return 1;
}

int handSink(LuaInterface* lua)
{
    sink(lua->toStringView(1));
    lua->clearStack();
    return 0;
}

struct ScriptState
{
    ScriptState()
    {
        g_lua.init();
        g_lua.registerClass("BenchNamed");
        g_lua.pushObject(std::make_shared<BenchNamed>());
        g_lua.setGlobal("named");
    }
    ~ScriptState() { g_lua.terminate(); }
};

// Runs a loop of a million calls of the global "f" per iteration.
void runLoop(benchmark::State& state, const char* body)
{
    const std::string code = std::string("local f, named = f, named for i = 1, ") + std::to_string(Calls) + " do " + body + " end";
    luaL_loadstring(g_lua.getCurrentState(), code.c_str());
    const int loop = g_lua.ref();
    size_t allocations = 0;
    for (auto _ : state) {
        g_lua.getRef(loop);
        const size_t before = benchheap::allocations.load(std::memory_order_relaxed);
        g_lua.safeCall(0, 0);
        allocations += benchheap::allocations.load(std::memory_order_relaxed) - before;
    }
    state.SetItemsProcessed(state.iterations() * Calls);
    state.counters["allocs/call"] = static_cast<double>(allocations) / (static_cast<double>(state.iterations()) * Calls);
}

}

static void BM_AddBound(benchmark::State& state)
{
    ScriptState lua;
    g_lua.bindGlobalFunction<int(int, int)>("f", &add);
    runLoop(state, "f(i, 1)");
}
BENCHMARK(BM_AddBound)->Unit(benchmark::kMillisecond);

static void BM_AddByHand(benchmark::State& state)
{
    ScriptState lua;
    g_lua.bindGlobalFunction("f", &handAdd);
    runLoop(state, "f(i, 1)");
}
BENCHMARK(BM_AddByHand)->Unit(benchmark::kMillisecond);

static void BM_MemberStringBound(benchmark::State& state)
{
    ScriptState lua;
    g_lua.bindClassMemberFunction<BenchNamed, std::string() const>("getName", &BenchNamed::getName);
    g_lua.getGlobalField("BenchNamed", "getName");
    g_lua.setGlobal("f");
    runLoop(state, "f(named)");
}
BENCHMARK(BM_MemberStringBound)->Unit(benchmark::kMillisecond);

static void BM_MemberStringByHand(benchmark::State& state)
{
    ScriptState lua;
    g_lua.bindGlobalFunction("f", &handGetName);
    runLoop(state, "f(named)");
}
BENCHMARK(BM_MemberStringByHand)->Unit(benchmark::kMillisecond);

static void BM_ViewBound(benchmark::State& state)
{
    ScriptState lua;
    g_lua.bindGlobalFunction<void(std::string_view)>("f", &sink);
    runLoop(state, "f('hello')");
}
BENCHMARK(BM_ViewBound)->Unit(benchmark::kMillisecond);

static void BM_ViewByHand(benchmark::State& state)
{
    ScriptState lua;
    g_lua.bindGlobalFunction("f", &handSink);
    runLoop(state, "f('hello')");
}
BENCHMARK(BM_ViewByHand)->Unit(benchmark::kMillisecond);
