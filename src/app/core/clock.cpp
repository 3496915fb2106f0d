#include "app/core/clock.h"

#include <cerrno>
#include <chrono>
#include <ctime>

namespace {

using TimeSource = std::chrono::steady_clock;

TimeSource::time_point programStart()
{
    static const TimeSource::time_point start = TimeSource::now();
    return start;
}

// Fix the start during static initialisation, before anyone asks for the time.
[[maybe_unused]] const TimeSource::time_point g_startAtLoad = programStart();

int64_t nanosSinceStart()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(TimeSource::now() - programStart()).count();
}

void sleepFor(int64_t seconds, int64_t nanoseconds)
{
    timespec request{ static_cast<time_t>(seconds), static_cast<long>(nanoseconds) };
    timespec remaining{};
    while (nanosleep(&request, &remaining) == -1 && errno == EINTR)
        request = remaining;
}

}

constinit Clock g_clock;

void Clock::update()
{
    const int64_t pinned = m_pinned.load(std::memory_order_relaxed);
    m_micros.store(pinned >= 0 ? pinned : stdext::micros());
    m_millis.store(m_micros.load() / 1000);
    m_seconds.store(static_cast<float>(m_micros.load()) / 1000000.0f);
}

namespace stdext {

int64_t micros() { return nanosSinceStart() / 1000; }
int64_t millis() { return nanosSinceStart() / 1000000; }
int64_t time() { return static_cast<int64_t>(std::time(nullptr)); }

void microsleep(int64_t us)
{
    if (us <= 0)
        return;
    sleepFor(us / 1000000, (us % 1000000) * 1000);
}

void millisleep(int64_t ms)
{
    if (ms <= 0)
        return;
    sleepFor(ms / 1000, (ms % 1000) * 1000000);
}

}
