#pragma once

#include "app/stdext/exception.h"
#include "script/declarations.h"

#include <string>
#include <string_view>

class LuaException : public stdext::exception
{
public:
    // A negative level keeps the error as it is (it already carries its
    // traceback); otherwise the traceback from that level is appended.
    // Empties the stack of the running frame first.
    explicit LuaException(std::string_view error, int traceLevel = -1);
    // Leaves the stack alone: for the protected calls, whose callers put the
    // stack back to where the call began.
    struct KeepStack
    {
    };
    LuaException(std::string_view error, int traceLevel, KeepStack);

    const char* what() const noexcept override { return m_what.c_str(); }

protected:
    LuaException() = default;

    void generateLuaErrorMessage(std::string_view error, int traceLevel);

    std::string m_what;
};

class LuaBadValueCastException : public LuaException
{
public:
    LuaBadValueCastException(std::string_view luaTypeName, std::string_view cppTypeName);
};

class LuaBadNumberOfArgumentsException : public LuaException
{
public:
    explicit LuaBadNumberOfArgumentsException(int expected = -1, int got = -1);
};
