#include "app/core/threadtally.h"

#include "app/stdext/threadlocal.h"

#include <array>
#include <mutex>
#include <vector>

namespace {

using Slots = std::array<std::atomic<uint32_t>, ThreadTally::MaxTallies>;

// The live threads' slots and the sums of the threads that ended. Never
// destroyed: threads may end after static objects are gone.
struct Registry
{
    std::mutex mutex;
    std::vector<const Slots*> live;
    std::array<uint32_t, ThreadTally::MaxTallies> ended{};
    std::atomic<size_t> tallies{ 0 };
};

Registry& registry()
{
    static Registry* const instance = new Registry;
    return *instance;
}

}

// A thread's slots, listed while the thread lives.
class ThreadSlots
{
public:
    ThreadSlots()
    {
        Registry& all = registry();
        const std::lock_guard guard(all.mutex);
        all.live.push_back(&slots);
        ThreadTally::t_slots = slots.data();
    }
    ~ThreadSlots();
    ThreadSlots(const ThreadSlots&) = delete;
    ThreadSlots& operator=(const ThreadSlots&) = delete;

    Slots slots{};
};

ThreadSlots::~ThreadSlots()
{
    ThreadTally::t_slots = nullptr;
    Registry& all = registry();
    const std::lock_guard guard(all.mutex);
    for (size_t i = 0; i < slots.size(); ++i)
        all.ended[i] += slots[i].load(std::memory_order_relaxed);
    std::erase(all.live, &slots);
}

namespace {

// Null once the thread's slots are gone at its exit.
Slots* localSlots()
{
    ThreadSlots* local = stdext::ThreadLocal<ThreadSlots>::get();
    return local ? &local->slots : nullptr;
}

}

ThreadTally::ThreadTally() : m_index(registry().tallies.fetch_add(1)) {}

void ThreadTally::addSlowly(uint32_t count)
{
    Slots* const slots = m_index < MaxTallies ? localSlots() : nullptr;
    if (!slots) [[unlikely]] {
        m_shared.fetch_add(count, std::memory_order_relaxed);
        return;
    }
    std::atomic<uint32_t>& slot = (*slots)[m_index];
    slot.store(slot.load(std::memory_order_relaxed) + count, std::memory_order_relaxed);
}

uint32_t ThreadTally::load() const
{
    uint32_t sum = m_shared.load(std::memory_order_relaxed);
    if (m_index >= MaxTallies)
        return sum;
    Registry& all = registry();
    const std::lock_guard guard(all.mutex);
    sum += all.ended[m_index];
    for (const Slots* slots : all.live)
        sum += (*slots)[m_index].load(std::memory_order_relaxed);
    return sum;
}
