#include "script/luastringcache.h"

#include "script/luainterface.h"

#include <lua.hpp>

#include <cstring>

int LuaStringCache::open() const
{
    lua_State* L = g_lua.getCurrentState();
    luaL_checkstack(L, 3, "too many nested values");
    if (m_stateId != g_lua.getStateId()) {
        lua_newtable(L);
        m_ref = luaL_ref(L, LUA_REGISTRYINDEX);
        m_stateId = g_lua.getStateId();
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_ref);
    return lua_gettop(L);
}

void LuaStringCache::push(int table, uint32_t key, std::string_view text) const
{
    lua_State* L = g_lua.getCurrentState();
    const auto slot = static_cast<int>(key);
    lua_rawgeti(L, table, slot);
    // The table holds only strings: anything else is nil, which has no text.
    size_t size = 0;
    const char* kept = lua_tolstring(L, -1, &size);
    if (kept && size == text.size() && std::memcmp(kept, text.data(), size) == 0)
        return;
    lua_pop(L, 1);
    lua_pushlstring(L, text.data(), text.size());
    lua_pushvalue(L, -1);
    lua_rawseti(L, table, slot);
}
