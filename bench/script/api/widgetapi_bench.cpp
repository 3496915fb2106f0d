#include "../../scriptcompare.h"

#include "script/api/framework/applicationapi.h"
#include "script/luaobjectuserdata.h"
#include "ui/widget/uiwidget.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <memory>
#include <string>

// Widget calls from a script loop beside hand-written lua_CFunctions doing
// the same work: times per call, their ratio and the bound side's heap
// allocations per call; and the child list handed to a script.

namespace {

UIWidget* widgetAt(lua_State* L, int index)
{
    const auto* data = luaobject::userdataAt(L, index);
    return data ? dynamic_cast<UIWidget*>(data->object.get()) : nullptr;
}

int rawGetX(lua_State* L)
{
    const UIWidget* widget = widgetAt(L, 1);
    lua_pushinteger(L, widget ? widget->getX() : 0);
    return 1;
}

int rawSetOpacity(lua_State* L)
{
    if (UIWidget* widget = widgetAt(L, 1))
        widget->setOpacity(static_cast<float>(lua_tonumber(L, 2)));
    return 0;
}

int rawIsVisible(lua_State* L)
{
    const UIWidget* widget = widgetAt(L, 1);
    lua_pushboolean(L, widget && widget->isVisible());
    return 1;
}

int rawGetWidth(lua_State* L)
{
    const UIWidget* widget = widgetAt(L, 1);
    lua_pushinteger(L, widget ? widget->getWidth() : 0);
    return 1;
}

struct ScriptState : scriptcompare::ScriptState
{
    std::shared_ptr<UIWidget> widget = std::make_shared<UIWidget>();

    explicit ScriptState(int children = 0)
    {
        script::registerFrameworkApi();
        widget->setRect(Rect(3, 4, 50, 20));
        for (int i = 0; i < children; ++i)
            widget->addChild(std::make_shared<UIWidget>());
        scriptcompare::setObject("w", widget);
        scriptcompare::setFunctions({ { "rawGetX", &rawGetX },
                                      { "rawSetOpacity", &rawSetOpacity },
                                      { "rawIsVisible", &rawIsVisible },
                                      { "rawGetWidth", &rawGetWidth } });
    }
    ~ScriptState() { widget->destroy(); }
};

const char* const Locals = "local w, rawGetX, rawSetOpacity, rawIsVisible, rawGetWidth = w, rawGetX, rawSetOpacity, rawIsVisible, rawGetWidth";

void comparePair(benchmark::State& state, const std::string& reference, const std::string& bound)
{
    ScriptState lua;
    scriptcompare::comparePair(state, Locals, reference, bound);
}

}

// One loop pass is a getX and a setOpacity: the per-call figures are per pair.
static void BM_WidgetGetXSetOpacity(benchmark::State& state)
{
    comparePair(state, "rawGetX(w) rawSetOpacity(w, 0.5)", "w:getX() w:setOpacity(0.5)");
}
BENCHMARK(BM_WidgetGetXSetOpacity)->Unit(benchmark::kMillisecond);

static void BM_WidgetIsVisible(benchmark::State& state) { comparePair(state, "rawIsVisible(w)", "w:isVisible()"); }
BENCHMARK(BM_WidgetIsVisible)->Unit(benchmark::kMillisecond);

static void BM_WidgetGetWidth(benchmark::State& state) { comparePair(state, "rawGetWidth(w)", "w:getWidth()"); }
BENCHMARK(BM_WidgetGetWidth)->Unit(benchmark::kMillisecond);

// getChildren over 500 children: time and script heap per element handed out.
static void BM_WidgetGetChildren500(benchmark::State& state)
{
    constexpr int Children = 500;
    constexpr int Calls = 2000;
    ScriptState lua(Children);
    lua_State* L = g_lua.getCurrentState();
    const int loop = scriptcompare::loadLoop("local w = w", "local c = w:getChildren()", Calls);
    const auto [ns, allocations] = scriptcompare::timedRuns(state, loop);
    // Script heap per element, from one list taken with the collector held.
    lua_gc(L, LUA_GCCOLLECT, 0);
    lua_gc(L, LUA_GCSTOP, 0);
    const double heapBefore = scriptcompare::luaHeapBytes(L);
    luaL_loadstring(L, "keep = w:getChildren()");
    g_lua.safeCall(0, 0);
    const double luaBytes = scriptcompare::luaHeapBytes(L) - heapBefore;
    lua_gc(L, LUA_GCRESTART, 0);
    const double elements = static_cast<double>(state.iterations()) * Calls * Children;
    state.counters["ns/element"] = ns / elements;
    state.counters["heap allocs/element"] = static_cast<double>(allocations) / elements;
    state.counters["lua bytes/element"] = luaBytes / Children;
    state.counters["userdata bytes"] = static_cast<double>(sizeof(luaobject::Userdata));
}
BENCHMARK(BM_WidgetGetChildren500)->Unit(benchmark::kMillisecond);
