#include "../../scriptcompare.h"

#include "app/core/clock.h"
#include "app/core/event.h"
#include "resources/config/config.h"
#include "script/api/framework/applicationapi.h"
#include "script/api/framework/conversionapi.h"
#include "script/api/framework/coreapi.h"
#include "script/luaobjectuserdata.h"
#include "script/luavaluecasts.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <memory>
#include <string>

// Registered calls beside hand-written lua_CFunctions doing the same work,
// over the same script loop: both times per call, their ratio, and the
// registered side's heap allocations per call.

namespace {

int rawMillis(lua_State* L)
{
    lua_pushnumber(L, static_cast<double>(g_clock.millis()));
    return 1;
}

int rawIsCanceled(lua_State* L)
{
    const auto* data = luaobject::userdataAt(L, 1);
    const auto* event = data ? dynamic_cast<const Event*>(data->object.get()) : nullptr;
    lua_pushboolean(L, event && event->isCanceled());
    return 1;
}

int rawGetValue(lua_State* L)
{
    const auto* data = luaobject::userdataAt(L, 1);
    const auto* config = data ? dynamic_cast<const Config*>(data->object.get()) : nullptr;
    size_t length = 0;
    const char* key = lua_tolstring(L, 2, &length);
    const std::string value = config ? config->getValue(std::string(key, length)) : std::string();
    lua_pushlstring(L, value.data(), value.size());
    return 1;
}

struct ScriptState : scriptcompare::ScriptState
{
    std::shared_ptr<Event> event = std::make_shared<Event>("Event", nullptr);
    std::shared_ptr<Config> config = std::make_shared<Config>();

    ScriptState()
    {
        script::registerClockApi();
        script::registerConfigApi();
        script::registerEventApi();
        config->setValue("volume", "7");
        scriptcompare::setObject("event", event);
        scriptcompare::setObject("config", config);
        scriptcompare::setFunctions({ { "rawMillis", &rawMillis }, { "rawIsCanceled", &rawIsCanceled }, { "rawGetValue", &rawGetValue } });
    }
};

// rawClock holds the reference like g_clock holds the bound function: the
// same field lookup on both sides, so only the functions differ.
const char* const Locals = "local event, config, g_clock = event, config, g_clock local rawMillis, rawIsCanceled, rawGetValue = rawMillis, rawIsCanceled, rawGetValue "
                           "local rawClock = { millis = rawMillis }";

void comparePair(benchmark::State& state, const std::string& reference, const std::string& bound)
{
    ScriptState lua;
    scriptcompare::comparePair(state, Locals, reference, bound);
}

}

static void BM_ClockMillis(benchmark::State& state) { comparePair(state, "rawMillis()", "g_clock.millis()"); }
BENCHMARK(BM_ClockMillis)->Unit(benchmark::kMillisecond);

static void BM_ClockMillisThroughATable(benchmark::State& state) { comparePair(state, "rawClock.millis()", "g_clock.millis()"); }
BENCHMARK(BM_ClockMillisThroughATable)->Unit(benchmark::kMillisecond);

static void BM_EventIsCanceled(benchmark::State& state) { comparePair(state, "rawIsCanceled(event)", "event:isCanceled()"); }
BENCHMARK(BM_EventIsCanceled)->Unit(benchmark::kMillisecond);

static void BM_ConfigGetValue(benchmark::State& state)
{
    comparePair(state, "rawGetValue(config, 'volume')", "config:getValue('volume')");
}
BENCHMARK(BM_ConfigGetValue)->Unit(benchmark::kMillisecond);

// The whole framework registration into a fresh state.
static void BM_FrameworkRegistration(benchmark::State& state)
{
    double heapGrowth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        g_lua.init();
        lua_State* L = g_lua.getCurrentState();
        lua_gc(L, LUA_GCCOLLECT, 0);
        const double before = scriptcompare::luaHeapBytes(L);
        state.ResumeTiming();
        script::registerFrameworkApi();
        state.PauseTiming();
        lua_gc(L, LUA_GCCOLLECT, 0);
        heapGrowth = scriptcompare::luaHeapBytes(L) - before;
        g_lua.terminate();
        state.ResumeTiming();
    }
    state.counters["lua heap growth bytes"] = heapGrowth;
}
BENCHMARK(BM_FrameworkRegistration)->Unit(benchmark::kMicrosecond);
