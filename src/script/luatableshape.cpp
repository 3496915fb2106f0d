#include "script/luatableshape.h"

#include "script/luaexception.h"
#include "script/luainterface.h"

#include <lua.hpp>

LuaTableShape::LuaTableShape(std::vector<const char*> keys, const char* nestedKey, const LuaTableShape& nested)
    : m_keys(std::move(keys)),
      m_nested(Nested{ nestedKey, std::make_shared<const LuaTableShape>(nested) }),
      m_values(static_cast<int>(m_keys.size()) + nested.size())
{
}

std::string LuaTableShape::constructor(int first) const
{
    std::string fields;
    int value = first;
    for (const char* key : m_keys)
        fields += std::string(fields.empty() ? "" : ",") + key + "=v" + std::to_string(value++);
    if (m_nested)
        fields += std::string(fields.empty() ? "" : ",") + m_nested->key + "=" + m_nested->shape->constructor(value);
    return "{" + fields + "}";
}

void LuaTableShape::compile() const
{
    std::string parameters;
    for (int i = 1; i <= m_values; ++i)
        parameters += (i > 1 ? ",v" : "v") + std::to_string(i);
    const std::string code = "return function(" + parameters + ") return " + constructor(1) + " end";
    lua_State* L = g_lua.getCurrentState();
    // Only a key that is no Lua name fails here.
    if (luaL_loadbuffer(L, code.data(), code.size(), "=table shape") != 0) {
        const std::string error = lua_tostring(L, -1);
        lua_pop(L, 1);
        throw LuaException(error, -1, LuaException::KeepStack{});
    }
    lua_call(L, 0, 1);
    m_ref = luaL_ref(L, LUA_REGISTRYINDEX);
    m_stateId = g_lua.getStateId();
}

void LuaTableShape::make() const
{
    lua_State* L = g_lua.getCurrentState();
    if (m_stateId != g_lua.getStateId())
        compile();
    luaL_checkstack(L, 1, "too many nested values");
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_ref);
    lua_insert(L, -m_values - 1);
    lua_call(L, m_values, 1);
}

void LuaTableShape::begin() const
{
    lua_State* L = g_lua.getCurrentState();
    if (m_stateId != g_lua.getStateId())
        compile();
    luaL_checkstack(L, m_values + 1, "too many nested values");
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_ref);
}

void LuaTableShape::end() const
{
    lua_call(g_lua.getCurrentState(), m_values, 1);
}
