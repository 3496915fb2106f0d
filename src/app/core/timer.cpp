#include "app/core/timer.h"

#include "app/core/clock.h"

int64_t Timer::restart(int shift)
{
    m_startTicks = g_clock.millis() - shift;
    m_stopped = false;
    return m_startTicks;
}

int64_t Timer::ticksElapsed() const
{
    return g_clock.millis() - m_startTicks;
}
