#pragma once

#include <cstdint>

// A stopwatch over g_clock's cached milliseconds.
class Timer
{
public:
    Timer() { restart(); }

    int64_t restart(int shift = 0);
    void stop() { m_stopped = true; }

    int64_t startTicks() const { return m_startTicks; }
    int64_t ticksElapsed() const;
    bool isStopped() const { return m_stopped; }

private:
    int64_t m_startTicks{ 0 };
    bool m_stopped{ false };
};
