#include "app/core/framecounter.h"

#include "app/core/clock.h"

#include <algorithm>

namespace {

class SystemTime final : public FrameCounter::TimeSource
{
public:
    int64_t micros() override { return stdext::micros(); }
    int64_t millis() override { return stdext::millis(); }
    void microsleep(int64_t us) override { stdext::microsleep(us); }
};

// The limiter aims this much short of the period, so that the sleep's own
// overshoot does not push frames past it.
constexpr int64_t SleepMarginMicros = 1000;
constexpr int32_t MaxSleepMicros = 1000000;

}

FrameCounter::TimeSource& FrameCounter::systemTime()
{
    static SystemTime time;
    return time;
}

FrameCounter::FrameCounter(TimeSource& time) :
    m_time(&time),
    m_secondStart(static_cast<uint32_t>(time.millis())),
    m_lastFrame(time.micros())
{
}

void FrameCounter::setTargetFps(uint16_t target)
{
    if (getTargetFps() == target)
        return;
    m_targetFps.store(target, std::memory_order_relaxed);
}

bool FrameCounter::update()
{
    const uint16_t target = getTargetFps();
    const uint16_t limit = target != 0 ? target : getMaxFps();
    if (limit != 0) {
        const uint32_t period = 1000000u / limit;
        const int64_t elapsed = m_time->micros() - m_lastFrame;
        const auto wait = static_cast<int32_t>(static_cast<int64_t>(period) - SleepMarginMicros - elapsed);
        if (wait > 0)
            m_time->microsleep(std::min(wait, MaxSleepMicros));
    }
    m_lastFrame = m_time->micros();

    ++m_frames;
    if (m_frames == getFps())
        return false;

    const auto now = static_cast<uint32_t>(m_time->millis());
    if (now - m_secondStart <= 1000)
        return false;

    m_secondStart = now;
    m_fps.store(m_frames, std::memory_order_relaxed);
    m_frames = 0;
    return true;
}
