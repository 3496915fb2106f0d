#pragma once

#include "app/core/stats.h"

#include <cstdint>
#include <memory>
#include <string_view>

// Adds the time spent in a block to g_stats; records nothing when statistics
// were paused as the block began.
class StatsScope
{
public:
    StatsScope(int type, std::string_view name, std::string_view description = {});
    ~StatsScope();

    // Nanoseconds of the steady clock; tests put a clock of their own here
    // (nullptr restores the steady clock).
    using ClockFunction = int64_t (*)();
    static void setClock(ClockFunction clock);

    StatsScope(const StatsScope&) = delete;
    StatsScope& operator=(const StatsScope&) = delete;

private:
    int m_type;
    std::unique_ptr<Stats::Sample> m_sample;
    int64_t m_start{ 0 };
};
