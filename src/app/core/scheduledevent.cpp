#include "app/core/scheduledevent.h"

#include "app/core/clock.h"

#include <utility>

ScheduledEvent::ScheduledEvent(std::string name, std::function<void()> callback, int delay, int maxCycles) :
    Event(std::move(name), std::move(callback)),
    m_ticks(g_clock.millis() + delay),
    m_delay(delay),
    m_maxCycles(maxCycles)
{}

ScheduledEvent::ScheduledEvent(DefaultName name, std::function<void()> callback, int delay, int maxCycles) :
    Event(name, std::move(callback)),
    m_ticks(g_clock.millis() + delay),
    m_delay(delay),
    m_maxCycles(maxCycles)
{}

void ScheduledEvent::execute()
{
    struct CycleCount
    {
        int& cycles;
        ~CycleCount() { ++cycles; }
    } count{ m_cyclesExecuted };

    if (!m_callback)
        return;
    if (m_canceled || !hasCyclesLeft()) {
        m_callback = nullptr;
        return;
    }
    // Run a moved-out copy so that the callback may cancel its own event;
    // it is put back unless that happened.
    auto callback = std::move(m_callback);
    m_callback = nullptr;
    struct Restore
    {
        ScheduledEvent& event;
        std::function<void()>& callback;
        ~Restore()
        {
            if (!event.m_canceled && !event.m_callback)
                event.m_callback = std::move(callback);
        }
    } restore{ *this, callback };
    callback();
    m_executed = true;
}

bool ScheduledEvent::nextCycle()
{
    if (!m_callback)
        return false;
    if (!m_canceled && hasCyclesLeft()) {
        m_ticks += m_delay;
        return true;
    }
    m_callback = nullptr;
    return false;
}

int ScheduledEvent::remainingTicks() const
{
    return static_cast<int>(m_ticks - g_clock.millis());
}
