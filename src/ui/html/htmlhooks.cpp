#include "ui/html/htmlhooks.h"

#include "script/luainterface.h"

namespace htmlhooks {

bool hasHook(LuaObject& object, std::string_view field)
{
    if (const auto known = object.getEventField(field))
        return *known;
    if (!g_lua.getCurrentState())
        return false;
    g_lua.pushObjectField(object.asLuaObject(), field);
    const bool present = !g_lua.isNil();
    g_lua.pop();
    object.setEventField(field, present);
    return present;
}

}
