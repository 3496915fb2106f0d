#pragma once

#include <atomic>
#include <cstdint>

namespace stdext {

// Time since program start, read fresh from the time source.
int64_t micros();
int64_t millis();
// Calendar time in whole seconds since 1970.
int64_t time();
void microsleep(int64_t us);
void millisleep(int64_t ms);

}

// The engine's shared "now": every timer reads these cached values, which
// the two loops refresh once per iteration.
class Clock
{
public:
    void update();

    int64_t micros() const { return m_micros.load(); }
    int64_t millis() const { return m_millis.load(); }
    float seconds() const { return m_seconds.load(); }

    int64_t realMicros() const { return stdext::micros(); }
    int64_t realMillis() const { return stdext::millis(); }

    // Tests pin what update() stores (a negative value unpins) to step time
    // exactly and to reach far-off clock values.
    void pinForTesting(int64_t micros) { m_pinned.store(micros); }

private:
    std::atomic<int64_t> m_pinned{ -1 };
    std::atomic<int64_t> m_micros{ 0 };
    std::atomic<int64_t> m_millis{ 0 };
    std::atomic<float> m_seconds{ 0.0f };
};

extern Clock g_clock;
