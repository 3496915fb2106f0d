#include "script/luatableshape.h"

#include "script/luaexception.h"
#include "script/luainterface.h"

#include <lua.hpp>

#include <algorithm>

namespace {

// Values one call of the rows' function takes: a function has at most 200
// locals, and its two parameters before them and its registers need room.
constexpr int MaxParameters = 180;
constexpr int MaxRows = 8;

std::string parameters(int first, int count)
{
    std::string names;
    for (int i = first; i < first + count; ++i)
        names += (i > first ? ",v" : "v") + std::to_string(i);
    return names;
}

} // namespace

LuaTableShape::LuaTableShape(std::vector<const char*> keys, const char* nestedKey, const LuaTableShape& nested)
    : m_keys(std::move(keys)),
      m_nested(Nested{ nestedKey, std::make_shared<const LuaTableShape>(nested) }),
      m_values(static_cast<int>(m_keys.size()) + nested.size())
{
}

int LuaTableShape::rowsOf(int values)
{
    return std::clamp(MaxParameters / std::max(values, 1), 1, MaxRows);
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

std::string LuaTableShape::maker() const
{
    return "return function(" + parameters(1, m_values) + ") return " + constructor(1) + " end";
}

std::string LuaTableShape::rowFiller() const
{
    std::string code = "return function(t,i," + parameters(1, m_values * m_rows) + ") ";
    for (int row = 0; row < m_rows; ++row)
        code += "t[i+" + std::to_string(row) + "]=" + constructor(1 + row * m_values) + " ";
    return code + "end";
}

void LuaTableShape::push(Compiled& function, std::string (LuaTableShape::*text)() const) const
{
    lua_State* L = g_lua.getCurrentState();
    if (function.stateId != g_lua.getStateId()) {
        const std::string code = (this->*text)();
        // Only a key that is no Lua name fails here.
        if (luaL_loadbuffer(L, code.data(), code.size(), "=table shape") != 0) {
            const std::string error = lua_tostring(L, -1);
            lua_pop(L, 1);
            throw LuaException(error, -1, LuaException::KeepStack{});
        }
        lua_call(L, 0, 1);
        function.ref = luaL_ref(L, LUA_REGISTRYINDEX);
        function.stateId = g_lua.getStateId();
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, function.ref);
}

void LuaTableShape::make() const
{
    lua_State* L = g_lua.getCurrentState();
    luaL_checkstack(L, 1, "too many nested values");
    push(m_maker, &LuaTableShape::maker);
    lua_insert(L, -m_values - 1);
    lua_call(L, m_values, 1);
}

void LuaTableShape::begin() const
{
    lua_State* L = g_lua.getCurrentState();
    luaL_checkstack(L, m_values + 1, "too many nested values");
    push(m_maker, &LuaTableShape::maker);
}

void LuaTableShape::end() const
{
    lua_call(g_lua.getCurrentState(), m_values, 1);
}

void LuaTableShape::beginRows(int list, int first) const
{
    lua_State* L = g_lua.getCurrentState();
    luaL_checkstack(L, m_values * m_rows + 3, "too many nested values");
    push(m_rowFiller, &LuaTableShape::rowFiller);
    lua_pushvalue(L, list);
    lua_pushinteger(L, first);
}

void LuaTableShape::endRows() const
{
    lua_call(g_lua.getCurrentState(), m_values * m_rows + 2, 0);
}
