#include "script/luafieldkey.h"

#include "script/luainterface.h"

#include <lua.hpp>

void LuaFieldKey::pushKey() const
{
    lua_State* L = g_lua.getCurrentState();
    if (m_stateId != g_lua.getStateId()) {
        lua_pushstring(L, m_name);
        m_ref = luaL_ref(L, LUA_REGISTRYINDEX);
        m_stateId = g_lua.getStateId();
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_ref);
}

void LuaFieldKey::store() const
{
    lua_State* L = g_lua.getCurrentState();
    pushKey();
    lua_insert(L, -2);
    lua_rawset(L, -3);
}

void LuaFieldKey::setInteger(int64_t value) const
{
    lua_State* L = g_lua.getCurrentState();
    pushKey();
    lua_pushinteger(L, static_cast<lua_Integer>(value));
    lua_rawset(L, -3);
}
