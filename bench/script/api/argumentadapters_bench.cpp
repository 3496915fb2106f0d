#include "../../scriptcompare.h"

#include "app/core/logger.h"
#include "game/session/game.h"
#include "game/objects/item.h"
#include "script/api/framework/applicationapi.h"
#include "script/api/game/gameapi.h"
#include "script/luabinder.h"
#include "script/luaobjectuserdata.h"
#include "ui/widget/uiwidget.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

// Calls through the bound adapters beside hand-written lua_CFunctions doing
// the same work: a view argument, a number into a widget and an item, an
// object into an offline game function, and a call without its object.

namespace {

template<typename T>
T* objectAt(lua_State* L, int index)
{
    const auto* data = luaobject::userdataAt(L, index);
    return data ? dynamic_cast<T*>(data->object.get()) : nullptr;
}

int rawSetText(lua_State* L)
{
    size_t length = 0;
    const char* text = lua_tolstring(L, 2, &length);
    if (UIWidget* widget = objectAt<UIWidget>(L, 1))
        widget->setText(text ? std::string_view(text, length) : std::string_view());
    return 0;
}

int rawSetX(lua_State* L)
{
    if (UIWidget* widget = objectAt<UIWidget>(L, 1))
        widget->setX(static_cast<int>(lua_tointeger(L, 2)));
    return 0;
}

int rawSetCount(lua_State* L)
{
    if (Item* item = objectAt<Item>(L, 1))
        item->setCount(static_cast<int>(lua_tointeger(L, 2)));
    return 0;
}

int rawLook(lua_State* L)
{
    const auto* data = luaobject::userdataAt(L, 1);
    const ThingPtr thing = data ? std::dynamic_pointer_cast<Thing>(data->object) : nullptr;
    g_game.look(thing, lua_toboolean(L, 2) != 0);
    return 0;
}

int rawGetWidthOfNil(lua_State* L)
{
    const UIWidget* widget = objectAt<UIWidget>(L, 1);
    if (!widget)
        g_logger.warning(luabinder::NilObjectWarning);
    lua_pushinteger(L, widget ? widget->getWidth() : 0);
    return 1;
}

struct ScriptState : scriptcompare::ScriptState
{
    std::shared_ptr<UIWidget> widget = std::make_shared<UIWidget>();

    ScriptState()
    {
        script::registerFrameworkApi();
        script::registerGameApi();
        scriptcompare::setObject("w", widget);
        scriptcompare::setObject("item", Item::create(100));
        scriptcompare::setFunctions({ { "rawSetText", &rawSetText },
                                      { "rawSetX", &rawSetX },
                                      { "rawSetCount", &rawSetCount },
                                      { "rawLook", &rawLook },
                                      { "rawGetWidthOfNil", &rawGetWidthOfNil } });
    }
    ~ScriptState() { widget->destroy(); }
};

const char* const Locals = "local w, item, text = w, item, 'some label'";

void comparePair(benchmark::State& state, const std::string& reference, const std::string& bound)
{
    ScriptState lua;
    scriptcompare::comparePair(state, std::string(Locals) + " local rawSetText, rawSetX, rawSetCount, rawLook, rawGetWidthOfNil = "
                                                            "rawSetText, rawSetX, rawSetCount, rawLook, rawGetWidthOfNil",
                               reference, bound);
}

// Standard output sent to /dev/null while it lives: the warnings of the
// nil-object calls go nowhere, the benchmark's own report is kept.
class NullOutput
{
public:
    NullOutput()
    {
        std::fflush(stdout);
        m_saved = dup(STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    ~NullOutput()
    {
        g_logger.flush();
        std::fflush(stdout);
        dup2(m_saved, STDOUT_FILENO);
        close(m_saved);
    }
    NullOutput(const NullOutput&) = delete;
    NullOutput& operator=(const NullOutput&) = delete;

private:
    int m_saved{ -1 };
};

}

static void BM_WidgetSetText(benchmark::State& state) { comparePair(state, "rawSetText(w, text)", "w:setText(text)"); }
BENCHMARK(BM_WidgetSetText)->Unit(benchmark::kMillisecond);

static void BM_WidgetSetX(benchmark::State& state) { comparePair(state, "rawSetX(w, i)", "w:setX(i)"); }
BENCHMARK(BM_WidgetSetX)->Unit(benchmark::kMillisecond);

static void BM_ItemSetCount(benchmark::State& state) { comparePair(state, "rawSetCount(item, i)", "item:setCount(i)"); }
BENCHMARK(BM_ItemSetCount)->Unit(benchmark::kMillisecond);

// Offline the game answers at once: what is left is the call and the object share.
static void BM_GameLookOffline(benchmark::State& state) { comparePair(state, "rawLook(item, false)", "g_game.look(item, false)"); }
BENCHMARK(BM_GameLookOffline)->Unit(benchmark::kMillisecond);

// Both sides log the skipped call's warning; the line is written to nothing.
static void BM_NilObjectCall(benchmark::State& state)
{
    NullOutput quiet;
    comparePair(state, "rawGetWidthOfNil(nil)", "UIWidget.getWidth(nil)");
}
BENCHMARK(BM_NilObjectCall)->Unit(benchmark::kMillisecond)->Iterations(2);
