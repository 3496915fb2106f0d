#pragma once

#include "app/core/logger.h"
#include "app/core/stats.h"
#include "app/core/statsscope.h"
#include "script/luainterface.h"
#include "script/luaobject.h"
#include "script/luavaluecasts.h"

#include <memory>
#include <string>
#include <string_view>

template<typename... T>
int LuaObject::luaCallLuaField(std::string_view field, const T&... values)
{
    LuaObjectPtr self;
    try {
        self = shared_from_this();
    } catch (const std::bad_weak_ptr&) {
        // No owner yet: the script would receive an object it cannot keep.
        g_logger.warning("({}):luaCallLuaField: Calling lua during object construction is not allowed.", getClassName());
        return -1;
    }

    std::string statsName;
    if (!g_stats.isPaused())
        statsName.append(getClassName()).append(":").append(field);
    constexpr int ScriptCallStats = 4;
    StatsScope scope(ScriptCallStats, statsName);

    getLuaField(field);
    if (g_lua.isNil()) {
        g_lua.pop();
        return -1;
    }
    g_lua.pushObject(self);
    int numArgs = 1;
    ((numArgs += push_luavalue(values)), ...);
    return g_lua.signalCall(numArgs, -1);
}
