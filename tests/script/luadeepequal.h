#pragma once

// Compares a value on the script stack with a Lua literal, the way a module
// reading it would see the difference: missing and extra keys by path, a type
// changed (1 against true, "1" against 1), a number changed, one line each.

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>
#include <string_view>

namespace luadeepequal {

inline constexpr std::string_view Differ = R"(
local function key(k)
    if type(k) == 'string' then return '.' .. k end
    return '[' .. tostring(k) .. ']'
end
local function value(v)
    if type(v) == 'string' then return string.format('%q', v) end
    if type(v) == 'number' then return string.format('%.17g', v) end
    return tostring(v)
end
local function differ(got, want, path, out)
    if type(got) ~= type(want) then
        out[#out + 1] = path .. ': ' .. type(got) .. ' ' .. value(got) .. ', expected ' .. type(want) .. ' ' .. value(want)
        return
    end
    if type(want) ~= 'table' then
        local same = got == want or (type(want) == 'number' and got ~= got and want ~= want)
        if not same then
            out[#out + 1] = path .. ': ' .. value(got) .. ', expected ' .. value(want)
        end
        return
    end
    for k, v in pairs(want) do
        if got[k] == nil then
            out[#out + 1] = path .. key(k) .. ': missing'
        else
            differ(got[k], v, path .. key(k), out)
        end
    end
    for k, v in pairs(got) do
        if want[k] == nil then
            out[#out + 1] = path .. key(k) .. ': extra ' .. type(v) .. ' ' .. value(v)
        end
    end
end
return function(got, want)
    local out = {}
    differ(got, want, '', out)
    table.sort(out)
    return table.concat(out, '\n')
end
)";

}

// The value at index against the literal (an expression such as "{a = 1}").
// Leaves the stack as it was.
inline ::testing::AssertionResult luaDeepEqual(lua_State* L, int index, std::string_view literal)
{
    const int top = lua_gettop(L);
    if (index < 0 && index > LUA_REGISTRYINDEX)
        index = top + index + 1;
    if (luaL_loadbuffer(L, luadeepequal::Differ.data(), luadeepequal::Differ.size(), "=deepequal") != 0 ||
        lua_pcall(L, 0, 1, 0) != 0) {
        std::string error = lua_tostring(L, -1);
        lua_settop(L, top);
        return ::testing::AssertionFailure() << "the comparison did not load: " << error;
    }
    const std::string chunk = "return " + std::string(literal);
    if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "=expected") != 0 || lua_pcall(L, 0, 1, 0) != 0) {
        std::string error = lua_tostring(L, -1);
        lua_settop(L, top);
        return ::testing::AssertionFailure() << "the expected literal did not load: " << error;
    }
    lua_pushvalue(L, index);
    lua_insert(L, -2);
    if (lua_pcall(L, 2, 1, 0) != 0) {
        std::string error = lua_tostring(L, -1);
        lua_settop(L, top);
        return ::testing::AssertionFailure() << "the comparison failed: " << error;
    }
    std::string differences = lua_tostring(L, -1);
    lua_settop(L, top);
    if (differences.empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differences;
}
