#pragma once

#include "script/luainterface.h"
#include "script/luaobject.h"
#include "script/luaobjectfield.h"

#include <optional>
#include <string_view>

// Raises a script event on the object through its handler cache: skipped
// once the object is known to have no handler; results are dropped.
template<typename... T>
void raiseScriptEvent(LuaObject& object, std::string_view name, const T&... values)
{
    // Without a field table no script can handle anything.
    if (object.getFieldsTableRef() == -1)
        return;
    const std::optional<bool> cached = object.getEventField(name);
    if (cached == false)
        return;
    const int results = object.luaCallLuaField(name, values...);
    if (!cached)
        object.setEventField(name, results >= 0);
    if (results > 0)
        g_lua.pop(results);
}
