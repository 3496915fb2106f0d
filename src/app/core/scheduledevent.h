#pragma once

#include "app/core/event.h"

#include <cstddef>
#include <cstdint>

// An event due at a g_clock millisecond, run once or every `delay` ms.
class ScheduledEvent : public Event
{
public:
    ScheduledEvent(std::string name, std::function<void()> callback, int delay, int maxCycles);
    ScheduledEvent(DefaultName name, std::function<void()> callback, int delay, int maxCycles);

    void execute() override;
    bool nextCycle();

    // Script-facing values, cut to 32 bits; dispatchers order by dueTicks().
    int ticks() const { return static_cast<int>(m_ticks); }
    int remainingTicks() const;
    int delay() const { return m_delay; }
    int maxCycles() const { return m_maxCycles; }
    int cyclesExecuted() const { return m_cyclesExecuted; }

    int64_t dueTicks() const { return m_ticks; }
    bool hasCyclesLeft() const { return m_maxCycles == 0 || m_cyclesExecuted < m_maxCycles; }

private:
    friend class EventDispatcher;
    // No dispatcher entry stands for it.
    static constexpr uint64_t Unmerged = ~0ull;
    static constexpr size_t NoHeapEntry = ~size_t{ 0 };

    int64_t m_ticks;
    // The merge order of the one dispatcher entry that stands for it: an
    // entry left behind by a reschedule has another and is passed over.
    uint64_t m_mergeOrder{ Unmerged };
    // Where the dispatcher's heap last put an entry of it: a hint it checks.
    size_t m_heapIndex{ NoHeapEntry };
    int m_delay;
    int m_maxCycles;
    int m_cyclesExecuted{ 0 };
};

using ScheduledEventPtr = std::shared_ptr<ScheduledEvent>;
