#include "script/luaobject.h"

#include "script/luainterface.h"

namespace {

int fieldsRef(const LuaObject& object)
{
    return object.getFieldsTableRef(g_lua.getStateId());
}

int createFieldsTableIfNeeded(LuaObject& object)
{
    const int existing = fieldsRef(object);
    if (existing != -1)
        return existing;
    g_lua.newTable();
    const int ref = g_lua.ref();
    object.setFieldsTableRef(ref, g_lua.getStateId());
    g_lua.bumpFieldsEpoch();
    return ref;
}

}

void luaSetField(LuaObject& object, std::string_view key)
{
    const int ref = createFieldsTableIfNeeded(object);
    g_lua.getRef(ref);
    g_lua.insert(-2);
    g_lua.setField(key, -2);
    g_lua.pop(1);
}

void getLuaField(const LuaObject& object, std::string_view key)
{
    const int ref = fieldsRef(object);
    if (ref == -1) {
        g_lua.pushNil();
        return;
    }
    g_lua.getRef(ref);
    g_lua.getField(key, -1);
    g_lua.remove(-2);
}

bool hasLuaField(const LuaObject& object, std::string_view key)
{
    if (fieldsRef(object) == -1)
        return false;
    getLuaField(object, key);
    const bool present = !g_lua.isNil(-1);
    g_lua.pop(1);
    return present;
}

void clearLuaField(LuaObject& object, std::string_view key)
{
    g_lua.pushNil();
    luaSetField(object, key);
}

void getLuaFieldsTable(const LuaObject& object)
{
    const int ref = fieldsRef(object);
    if (ref == -1)
        g_lua.pushNil();
    else
        g_lua.getRef(ref);
}

int getLuaFieldsTableRef(const LuaObject& object)
{
    return fieldsRef(object);
}
