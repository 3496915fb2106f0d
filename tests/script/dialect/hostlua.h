#pragma once

#include <lua.hpp>

#include <string>
#include <string_view>

// A bare script host state, for what the host itself says of a chunk.
class HostLua
{
public:
    HostLua() : m_L(luaL_newstate()) { luaL_openlibs(m_L); }
    ~HostLua() { lua_close(m_L); }
    HostLua(const HostLua&) = delete;
    HostLua& operator=(const HostLua&) = delete;

    // Empty when the host compiles the chunk, else its message.
    std::string loadError(std::string_view code, const char* chunkName)
    {
        std::string message;
        if (luaL_loadbuffer(m_L, code.data(), code.size(), chunkName) != 0)
            message = lua_tostring(m_L, -1);
        lua_settop(m_L, 0);
        return message;
    }

private:
    lua_State* m_L;
};
