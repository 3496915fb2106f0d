#pragma once

#include <atomic>
#include <cstdint>

// Limits how often a loop iterates and counts its iterations per second.
// Each counter is updated by one loop's thread; the limits and the rate are
// read and written by other threads too, hence the atomics.
class FrameCounter
{
public:
    // Where the counter reads time and sleeps; tests hand in a fake.
    class TimeSource
    {
    public:
        virtual ~TimeSource() = default;
        virtual int64_t micros() = 0;
        virtual int64_t millis() = 0;
        virtual void microsleep(int64_t us) = 0;
    };

    static TimeSource& systemTime();

    explicit FrameCounter(TimeSource& time = systemTime());

    FrameCounter(const FrameCounter&) = delete;
    FrameCounter& operator=(const FrameCounter&) = delete;

    // Sleeps to honour the limit and counts one iteration; true exactly when
    // a new second began and the rate was updated.
    bool update();

    uint16_t getFps() const { return m_fps.load(std::memory_order_relaxed); }
    uint16_t getMaxFps() const { return m_maxFps.load(std::memory_order_relaxed); }
    uint16_t getTargetFps() const { return m_targetFps.load(std::memory_order_relaxed); }
    void setMaxFps(uint16_t max) { m_maxFps.store(max, std::memory_order_relaxed); }
    void setTargetFps(uint16_t target);
    void resetTargetFps() { m_targetFps.store(0, std::memory_order_relaxed); }

    // The next frame is measured from now.
    void resetLastFrame() { m_lastFrame = m_time->micros(); }

private:
    TimeSource* m_time;
    std::atomic<uint16_t> m_maxFps{ 0 };
    std::atomic<uint16_t> m_targetFps{ 60 };
    std::atomic<uint16_t> m_fps{ 0 };
    uint16_t m_frames{ 0 };
    uint32_t m_secondStart;
    int64_t m_lastFrame;
};
