#pragma once

#include "app/core/logger.h"
#include "app/core/statsscope.h"
#include "app/stdext/thread.h"
#include "script/luainterface.h"
#include "script/luaobject.h"
#include "script/luavaluecasts.h"

#include <string>
#include <string_view>
#include <type_traits>

template<typename... T>
int LuaObject::luaCallLuaField(std::string_view field, const T&... args)
{
    if (g_scriptThread.isOtherThread()) {
        g_logger.warning("LuaCallLuaField({}) is being called outside the context of the lua call.", field);
        return 0;
    }
    const LuaObjectPtr self = weak_from_this().lock();
    if (!self) {
        g_logger.warning("({}):luaCallLuaField: Calling lua during object construction is not allowed.", getClassName());
        return -1;
    }
    // Without a script state there is nothing that could handle it.
    if (!g_lua.getCurrentState())
        return -1;

    std::string statsName;
    if (!g_stats.isPaused())
        statsName.append(getClassName()).append(":").append(field);
    StatsScope scope(4, statsName);

    // A missing handler, the common case, costs no userdata.
    g_lua.pushObjectField(self, field);
    if (g_lua.isNil()) {
        g_lua.pop();
        return -1;
    }
    g_lua.pushObject(self);
    int numArgs = 1;
    ((numArgs += push_luavalue(args)), ...);
    return g_lua.signalCall(numArgs, -1);
}

template<typename R, typename... T>
R LuaObject::callLuaField(std::string_view field, const T&... args)
{
    if constexpr (std::is_void_v<R>) {
        const auto known = getEventField(field);
        if (known && !*known)
            return;
        const int results = luaCallLuaField(field, args...);
        if (results > 0)
            g_lua.pop(results);
        if (!known)
            setEventField(field, results >= 0);
    } else {
        const int results = luaCallLuaField(field, args...);
        if (results <= 0)
            return R();
        R value{};
        if constexpr (std::is_same_v<R, bool>) {
            value = g_lua.toBoolean(-1);
        } else {
            static_assert(std::is_same_v<R, std::string>, "results read as bool or text");
            if (g_lua.isString(-1) || g_lua.isNumber(-1))
                value = g_lua.toString(-1);
        }
        g_lua.pop(results);
        return value;
    }
}
