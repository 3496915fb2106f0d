#pragma once

#include "app/const.h"
#include "script/luainterface.h"

#include <cstdint>
#include <functional>
#include <string_view>

// Script functions that the engine calls back later (dispatcher events, the
// log listener). The engine holds them weakly: only an id of the weak-valued
// table, so a function lives only while the script keeps a reference of its
// own. An expired function or a script error is logged, never thrown.
class LuaFunctionCallback
{
public:
    explicit LuaFunctionCallback(int64_t weakRef) : m_weakRef(weakRef) {}

    void operator()() const;
    void operator()(Fw::LogLevel level, std::string_view message, long long time) const;

    int64_t weakRef() const { return m_weakRef; }

private:
    int64_t m_weakRef;
};

// Script functions to callables: empty for nil; any other value than a
// function raises LuaBadValueCastException. The stack is left as it was.
template<>
std::function<void()> LuaInterface::castValue<std::function<void()>>(int index);
template<>
std::function<void(Fw::LogLevel, std::string_view, long long)>
LuaInterface::castValue<std::function<void(Fw::LogLevel, std::string_view, long long)>>(int index);
