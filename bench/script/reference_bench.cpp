#include "../scriptcompare.h"

#include "script/luabinder.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

// Each benchmark runs a bound engine function and its hand-written
// lua_CFunction reference side by side, over the same script loop, and
// reports both times per call, their ratio and the bound side's heap
// allocations per call.

class BenchTarget : public LuaObject
{
public:
    int scaled(int x) const { return x * m_factor; }

private:
    int m_factor{ 3 };
};

namespace {

const char* const ShortName = "less";
const char* const LongName = "computeTheScaledValueNow";
size_t g_sunk = 0;

int add(int a, int b) { return a + b; }
void sink(std::string_view text) { g_sunk += text.size(); }

int rawAdd(lua_State* L)
{
    lua_pushinteger(L, add(static_cast<int>(lua_tointeger(L, 1)), static_cast<int>(lua_tointeger(L, 2))));
    return 1;
}

int rawSink(lua_State* L)
{
    size_t length = 0;
    const char* text = lua_tolstring(L, 1, &length);
    sink(std::string_view(text, length));
    return 0;
}

// A method of a methods table over a userdata holding a plain pointer.
int rawScaled(lua_State* L)
{
    auto* target = *static_cast<BenchTarget**>(lua_touserdata(L, 1));
    lua_pushinteger(L, target->scaled(static_cast<int>(lua_tointeger(L, 2))));
    return 1;
}

struct ScriptState : scriptcompare::ScriptState
{
    std::shared_ptr<BenchTarget> target = std::make_shared<BenchTarget>();

    ScriptState() : scriptcompare::ScriptState("BenchTarget")
    {
        scriptcompare::setObject("obj", target);

        lua_State* L = g_lua.getCurrentState();
        *static_cast<BenchTarget**>(lua_newuserdata(L, sizeof(BenchTarget*))) = target.get();
        lua_newtable(L);
        lua_newtable(L);
        lua_pushcfunction(L, &rawScaled);
        lua_setfield(L, -2, ShortName);
        lua_pushcfunction(L, &rawScaled);
        lua_setfield(L, -2, LongName);
        lua_setfield(L, -2, "__index");
        lua_setmetatable(L, -2);
        lua_setglobal(L, "ref");
    }
};

const char* const Locals = "local f, g, obj, ref, s = f, g, obj, ref, s";

void comparePair(benchmark::State& state, const std::string& reference, const std::string& bound)
{
    scriptcompare::comparePair(state, Locals, reference, bound);
}

}

static void BM_IntIntBoundVsCFunction(benchmark::State& state)
{
    ScriptState lua;
    g_lua.bindGlobalFunction<int(int, int)>("f", &add);
    g_lua.pushCFunction(&rawAdd);
    g_lua.setGlobal("g");
    comparePair(state, "g(i, 1)", "f(i, 1)");
}
BENCHMARK(BM_IntIntBoundVsCFunction)->Unit(benchmark::kMillisecond);

static void BM_MethodBoundVsMethodsTable(benchmark::State& state)
{
    ScriptState lua;
    const char* name = state.range(0) == 0 ? ShortName : LongName;
    g_lua.bindClassMemberFunction<BenchTarget, int(int) const>(name, &BenchTarget::scaled);
    const std::string call = std::string(":") + name + "(i)";
    comparePair(state, "ref" + call, "obj" + call);
    state.SetLabel(std::to_string(std::string_view(name).size()) + "-character name");
}
BENCHMARK(BM_MethodBoundVsMethodsTable)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

static void BM_StringViewBoundVsCFunction(benchmark::State& state)
{
    ScriptState lua;
    g_lua.bindGlobalFunction<void(std::string_view)>("f", &sink);
    g_lua.pushCFunction(&rawSink);
    g_lua.setGlobal("g");
    g_lua.pushString(std::string(40, 'x'));
    g_lua.setGlobal("s");
    comparePair(state, "g(s)", "f(s)");
}
BENCHMARK(BM_StringViewBoundVsCFunction)->Unit(benchmark::kMillisecond);
