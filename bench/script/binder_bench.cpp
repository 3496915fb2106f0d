#include "../scriptcompare.h"

#include "script/luabinder.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <string_view>

class BenchNamed : public LuaObject
{
public:
    std::string getName() const { return "short name"; }
    int scaled(int x) const { return x * m_factor; }

private:
    int m_factor{ 3 };
};

namespace {

using scriptcompare::Calls;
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

// The same method read straight from the object's userdata, without the
// share the bound call holds for its length.
int rawScaled(lua_State* L)
{
    const luaobject::Userdata* data = luaobject::userdataAt(L, 1);
    const auto* named = data ? static_cast<const BenchNamed*>(data->object.get()) : nullptr;
    lua_pushinteger(L, named ? named->scaled(static_cast<int>(lua_tointeger(L, 2))) : 0);
    return 1;
}

struct ScriptState : scriptcompare::ScriptState
{
    ScriptState() : scriptcompare::ScriptState("BenchNamed") { scriptcompare::setObject("named", std::make_shared<BenchNamed>()); }
};

// Runs a loop of a million calls of the global "f" per iteration.
void runLoop(benchmark::State& state, const char* body)
{
    const int loop = scriptcompare::loadLoop("local f, named = f, named", body, Calls);
    size_t allocations = 0;
    for (auto _ : state)
        allocations += scriptcompare::timedRun(loop).allocations;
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

// The bound method holds its own share of the object for the call: one count
// increment and decrement beside the raw function, no allocation.
static void BM_MethodOwningCopyVsCFunction(benchmark::State& state)
{
    ScriptState lua;
    g_lua.bindClassMemberFunction<BenchNamed, int(int) const>("scaled", &BenchNamed::scaled);
    g_lua.getGlobalField("BenchNamed", "scaled");
    g_lua.setGlobal("f");
    g_lua.pushCFunction(&rawScaled);
    g_lua.setGlobal("g");
    scriptcompare::comparePair(state, "local f, g, named = f, g, named", "g(named, i)", "f(named, i)");
}
BENCHMARK(BM_MethodOwningCopyVsCFunction)->Unit(benchmark::kMillisecond);
