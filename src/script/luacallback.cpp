#include "script/luacallback.h"

#include "app/core/logger.h"
#include "app/stdext/demangle.h"

#include <string>

namespace {

constexpr const char* ExpiredFunction =
    "attempt to call an expired lua function from C++,did you forget to hold a reference for that function?";

// Runs a callback's call protected; pushArguments pushes its arguments and
// returns how many. A script error or an expired function is logged; other
// exceptions pass. False when the function has expired.
template<typename PushArguments>
bool invoke(int64_t weakRef, PushArguments&& pushArguments)
{
    bool alive = true;
    std::string failure;
    try {
        g_lua.getWeakRef(weakRef);
        if (!g_lua.isFunction()) {
            g_lua.pop();
            alive = false;
            // The stack is left alone: a callback may run inside a native
            // call whose arguments are still below.
            throw LuaException(ExpiredFunction, 0, LuaException::KeepStack{});
        }
        const int numArgs = pushArguments();
        g_lua.pop(g_lua.safeCall(numArgs, -1));
        return true;
    } catch (const LuaException& e) {
        failure = e.what();
    }
    // Logged out of the handler: a log listener may run scripts.
    g_logger.error("Lua function callback failed: {}", failure);
    return alive;
}

template<typename Callable>
Callable castFunction(LuaInterface& lua, int index)
{
    if (lua.isFunction(index)) {
        lua.pushValue(index);
        return Callable(LuaFunctionCallback(lua.weakRef()));
    }
    if (lua.isNil(index))
        return {};
    throw LuaBadValueCastException(lua.typeName(index), stdext::demangle_type<Callable>());
}

}

void LuaFunctionCallback::operator()() const
{
    invoke(m_weakRef, [] { return 0; });
}

void LuaFunctionCallback::operator()(Fw::LogLevel level, std::string_view message, long long time) const
{
    const bool alive = invoke(m_weakRef, [&] {
        g_lua.pushInteger(level);
        g_lua.pushString(message);
        g_lua.pushNumber(static_cast<double>(time));
        return 3;
    });
    // An expired listener never comes back: one failure line, not one per
    // logged line.
    if (!alive)
        g_logger.setOnLog(nullptr);
}

template<>
std::function<void()> LuaInterface::castValue<std::function<void()>>(int index)
{
    return castFunction<std::function<void()>>(*this, index);
}

template<>
std::function<void(Fw::LogLevel, std::string_view, long long)>
LuaInterface::castValue<std::function<void(Fw::LogLevel, std::string_view, long long)>>(int index)
{
    return castFunction<std::function<void(Fw::LogLevel, std::string_view, long long)>>(*this, index);
}
