#pragma once

#include "app/core/logger.h"
#include "app/core/stats.h"
#include "app/core/statsscope.h"
#include "app/stdext/thread.h"
#include "script/luainterface.h"
#include "script/luavaluecasts.h"

#include <string>
#include <string_view>

// Script hooks in global tables (g_game.onTalk, g_app.onRun, ...): a
// function, a table of slots called until one returns true, or nil, which
// means that no script listens.

inline bool LuaInterface::mayCallGlobalField(std::string_view global, std::string_view field)
{
    if (g_scriptThread.isOtherThread()) {
        g_logger.warning("CallGlobalField({}, {}) is being called outside the context of the lua call.", global, field);
        return false;
    }
    return m_currentState != nullptr;
}

template<typename... T>
int LuaInterface::luaCallGlobalField(std::string_view global, std::string_view field, const T&... values)
{
    // The name is built only when a sample will be taken.
    std::string statsName;
    if (!g_stats.isPaused())
        statsName.append(global).append(":").append(field);
    StatsScope scope(GlobalFieldStats, statsName);

    getGlobal(global);
    if (!isNil() && !isTable() && !isUserdata() && typeName() != "string") {
        // Indexing it would raise outside any protected call.
        g_logger.error("Protected lua call failed: attempt to index global '{}' (a {} value)", global, typeName());
        pop();
        return 0;
    }
    if (!isNil()) {
        getField(field);
        remove(-2);
    }
    if (isNil()) {
        pop();
        return 0;
    }
    int numArgs = 0;
    ((numArgs += push_luavalue(values)), ...);
    return signalCall(numArgs, -1);
}

template<typename... T>
void LuaInterface::callGlobalField(std::string_view global, std::string_view field, const T&... values)
{
    if (!mayCallGlobalField(global, field))
        return;
    const int results = luaCallGlobalField(global, field, values...);
    if (results > 0)
        pop(results);
}

template<typename R>
R LuaInterface::callGlobalField(std::string_view global, std::string_view field)
{
    if (!mayCallGlobalField(global, field))
        return R();
    const int results = luaCallGlobalField(global, field);
    if (results <= 0)
        return R();
    // A failed read leaves the results where they are, as popValue does.
    R result = castValue<R>(-1);
    pop(results);
    return result;
}

template<typename T>
T LuaInterface::popValue()
{
    T value = castValue<T>(-1);
    pop();
    return value;
}
