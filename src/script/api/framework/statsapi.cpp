#include "app/core/stats.h"
#include "script/api/framework/platformapi.h"
#include "script/luabinder.h"
#include "script/luainterface.h"

#include <string>

namespace script {

void registerStatsApi()
{
    Stats* const stats = &g_stats;
    g_lua.registerSingletonClass("g_stats");
    g_lua.bindSingletonFunction<int() const>("g_stats", "types", &Stats::types, stats);
    g_lua.bindSingletonFunction<std::string(int, int, bool)>("g_stats", "get", &Stats::get, stats);
    g_lua.bindSingletonFunction<void(int)>("g_stats", "clear", &Stats::clear, stats);
    g_lua.bindSingletonFunction<void()>("g_stats", "clearAll", &Stats::clearAll, stats);
    g_lua.bindSingletonFunction<void()>("g_stats", "pause", &Stats::pause, stats);
    g_lua.bindSingletonFunction<void()>("g_stats", "resume", &Stats::resume, stats);
    g_lua.bindSingletonFunction<std::string(int, int, unsigned, bool)>("g_stats", "getSlow", &Stats::getSlow, stats);
    g_lua.bindSingletonFunction<void(int)>("g_stats", "clearSlow", &Stats::clearSlow, stats);
    g_lua.bindSingletonFunction<int64_t() const>("g_stats", "getSleepTime", &Stats::getSleepTime, stats);
    g_lua.bindSingletonFunction<void()>("g_stats", "resetSleepTime", &Stats::resetSleepTime, stats);
    g_lua.bindSingletonFunction<std::string(int, bool)>("g_stats", "getWidgetsInfo", &Stats::getWidgetsInfo, stats);
}

} // namespace script
