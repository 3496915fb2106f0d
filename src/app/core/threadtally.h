#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// A count that many threads add to and few read, such as objects made and
// dropped by the thousand a frame: each thread adds to a slot of its own
// with plain stores, no locked instruction, and a read sums every thread's
// slot and what ended threads left behind.
class ThreadTally
{
public:
    // Tallies beyond this many count in one shared counter.
    static constexpr size_t MaxTallies = 8;

    ThreadTally();
    ThreadTally(const ThreadTally&) = delete;
    ThreadTally& operator=(const ThreadTally&) = delete;

    // Inline: things are counted as they are made and dropped, thousands a frame.
    void add(uint32_t count = 1)
    {
        std::atomic<uint32_t>* const slots = t_slots;
        if (slots && m_index < MaxTallies) [[likely]] {
            std::atomic<uint32_t>& slot = slots[m_index];
            slot.store(slot.load(std::memory_order_relaxed) + count, std::memory_order_relaxed);
            return;
        }
        addSlowly(count);
    }
    uint32_t load() const;

private:
    // The first add of a thread, one beyond the slots, and one after the
    // thread's slots are gone.
    void addSlowly(uint32_t count);

    // The thread's slots while they live, set by their first use.
    static inline constinit thread_local std::atomic<uint32_t>* t_slots = nullptr;
    friend class ThreadSlots;

    const size_t m_index;
    // For the tallies beyond the slots, and for a thread whose slots are
    // already gone at its exit.
    std::atomic<uint32_t> m_shared{ 0 };
};
