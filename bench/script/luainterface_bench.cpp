#include "../scriptcompare.h"

#include "script/luainterface.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <memory>

class BenchObject : public LuaObject
{
};

namespace {

struct ScriptState : scriptcompare::ScriptState
{
    ScriptState() : scriptcompare::ScriptState("BenchObject") {}
};

void load(const char* code)
{
    luaL_loadstring(g_lua.getCurrentState(), code);
}

}

// A script calling an engine function through the native closure.
static void BM_ScriptCallsEngineFunction(benchmark::State& state)
{
    ScriptState lua;
    g_lua.bindGlobalFunction("add", [](LuaInterface* l) {
        const int sum = l->toInteger(1) + l->toInteger(2);
        l->clearStack();
        l->pushInteger(sum);
        return 1;
    });
    load("local add = add for i = 1, 1000 do add(i, 1) end");
    g_lua.pushValue();
    g_lua.setGlobal("loop");
    g_lua.pop();
    for (auto _ : state) {
        g_lua.getGlobal("loop");
        g_lua.safeCall(0, 0);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ScriptCallsEngineFunction);

// The engine raising a hook: a table of slots, none of which handles it.
static void BM_SignalCallOverSlots(benchmark::State& state)
{
    ScriptState lua;
    load("hook = { function(a) end, function(a) return false end, function(a) end }");
    g_lua.safeCall(0, 0);
    for (auto _ : state) {
        g_lua.getGlobal("hook");
        g_lua.pushInteger(1);
        g_lua.signalCall(1, 0);
    }
}
BENCHMARK(BM_SignalCallOverSlots);

// Handing an engine object to scripts and reading a field on it.
static void BM_PushObjectAndReadField(benchmark::State& state)
{
    ScriptState lua;
    load("local obj = ... obj.count = 1 return obj.count");
    g_lua.pushValue();
    g_lua.setGlobal("touch");
    g_lua.pop();
    auto object = std::make_shared<BenchObject>();
    for (auto _ : state) {
        g_lua.getGlobal("touch");
        g_lua.pushObject(object);
        g_lua.safeCall(1, 1);
        g_lua.pop();
    }
    g_lua.collectGarbage();
}
BENCHMARK(BM_PushObjectAndReadField);
