#include "script/api/globalfieldcall.h"

#include "app/core/logger.h"
#include "app/core/stats.h"
#include "app/core/statsscope.h"
#include "app/stdext/thread.h"
#include "script/luainterface.h"

#include <memory>
#include <optional>
#include <string>

namespace script {
namespace {

constexpr int StatsScriptCalls = 4;

bool mayCallFromHere(std::string_view global, std::string_view field)
{
    const int scriptThread = g_luaThreadId.load(std::memory_order_relaxed);
    if (scriptThread >= 0 && scriptThread != static_cast<int16_t>(stdext::get_thread_id())) {
        g_logger.warning("CallGlobalField({}, {}) is being called outside the context of the lua call.", global, field);
        return false;
    }
    return g_lua.getCurrentState() != nullptr;
}

// Pushes the field, then the arguments, and calls it; returns the number
// of results left on the stack.
template<typename PushArgs>
int luaCallGlobalField(std::string_view global, std::string_view field, int numArgs, PushArgs&& pushArgs)
{
    std::optional<StatsScope> scope;
    if (!g_stats.isPaused())
        scope.emplace(StatsScriptCalls, std::string(global) + ":" + std::string(field));

    g_lua.getGlobalField(global, field);
    if (g_lua.isNil()) {
        g_lua.pop();
        return 0;
    }
    pushArgs();
    return g_lua.signalCall(numArgs, -1);
}

}

void callGlobalField(std::string_view global, std::string_view field)
{
    if (!mayCallFromHere(global, field))
        return;
    g_lua.pop(luaCallGlobalField(global, field, 0, [] {}));
}

void callGlobalField(std::string_view global, std::string_view field, uint16_t value)
{
    if (!mayCallFromHere(global, field))
        return;
    g_lua.pop(luaCallGlobalField(global, field, 1, [value] { g_lua.pushInteger(value); }));
}

bool callGlobalFieldBool(std::string_view global, std::string_view field)
{
    if (!mayCallFromHere(global, field))
        return false;
    const int results = luaCallGlobalField(global, field, 0, [] {});
    if (results <= 0)
        return false;
    const bool answer = g_lua.toBoolean(-1);
    g_lua.pop(results);
    return answer;
}

}
