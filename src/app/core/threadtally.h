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

    void add(uint32_t count = 1);
    uint32_t load() const;

private:
    const size_t m_index;
    // For the tallies beyond the slots, and for a thread whose slots are
    // already gone at its exit.
    std::atomic<uint32_t> m_shared{ 0 };
};
