#include "script/luaexception.h"

#include "app/stdext/format.h"
#include "script/luainterface.h"

LuaException::LuaException(std::string_view error, int traceLevel)
{
    if (g_lua.getCurrentState())
        g_lua.clearStack();
    generateLuaErrorMessage(error, traceLevel);
}

LuaException::LuaException(std::string_view error, int traceLevel, KeepStack)
{
    generateLuaErrorMessage(error, traceLevel);
}

void LuaException::generateLuaErrorMessage(std::string_view error, int traceLevel)
{
    if (traceLevel < 0)
        m_what = stdext::format("LUA ERROR:\n{}", error);
    else if (g_lua.getCurrentState())
        m_what = stdext::format("LUA ERROR: {}", g_lua.traceback(error, traceLevel));
    else
        m_what = stdext::format("LUA ERROR: {}", error);
}

LuaBadValueCastException::LuaBadValueCastException(std::string_view luaTypeName, std::string_view cppTypeName)
{
    generateLuaErrorMessage(stdext::format("attempt to cast a '{}' lua value to '{}'", luaTypeName, cppTypeName), 0);
}

LuaBadNumberOfArgumentsException::LuaBadNumberOfArgumentsException(int expected, int got)
{
    std::string error = "attempt to call a function with wrong number of arguments";
    if (expected >= 0 && got >= 0)
        error += stdext::format(" (expected {}, but got {})", expected, got);
    generateLuaErrorMessage(error, 1);
}
