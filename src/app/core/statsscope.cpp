#include "app/core/statsscope.h"

#include <atomic>
#include <chrono>

namespace {

int64_t steadyNanos()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::atomic<StatsScope::ClockFunction> g_clockFunction{ &steadyNanos };

int64_t nowNanos()
{
    return g_clockFunction.load(std::memory_order_relaxed)();
}

}

StatsScope::StatsScope(int type, std::string_view name, std::string_view description) :
    m_type(type)
{
    if (g_stats.isPaused())
        return;
    m_sample = std::make_unique<Stats::Sample>();
    m_sample->name = name;
    m_sample->description = description;
    m_start = nowNanos();
}

StatsScope::~StatsScope()
{
    if (!m_sample)
        return;
    m_sample->elapsed = (nowNanos() - m_start) / 1000;
    g_stats.add(m_type, std::move(m_sample));
}

void StatsScope::setClock(ClockFunction clock)
{
    g_clockFunction.store(clock ? clock : &steadyNanos);
}
