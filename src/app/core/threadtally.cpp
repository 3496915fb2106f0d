#include "app/core/threadtally.h"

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

class ThreadSlots
{
public:
    explicit ThreadSlots(bool& gone) : m_gone(gone)
    {
        Registry& all = registry();
        const std::lock_guard guard(all.mutex);
        all.live.push_back(&slots);
    }
    ~ThreadSlots();
    ThreadSlots(const ThreadSlots&) = delete;
    ThreadSlots& operator=(const ThreadSlots&) = delete;

    Slots slots{};

private:
    bool& m_gone;
};

// Plain thread data, so the common add skips the guard of the slots'
// construction; null once they are gone at the thread's exit.
constinit thread_local Slots* t_slots = nullptr;

ThreadSlots::~ThreadSlots()
{
    m_gone = true;
    t_slots = nullptr;
    Registry& all = registry();
    const std::lock_guard guard(all.mutex);
    for (size_t i = 0; i < slots.size(); ++i)
        all.ended[i] += slots[i].load(std::memory_order_relaxed);
    std::erase(all.live, &slots);
}

// The first add of a thread, and those after its slots are gone.
[[gnu::noinline]] Slots* makeSlots()
{
    thread_local bool gone = false;
    if (gone)
        return nullptr;
    thread_local ThreadSlots local(gone);
    t_slots = &local.slots;
    return t_slots;
}

Slots* localSlots()
{
    return t_slots ? t_slots : makeSlots();
}

}

ThreadTally::ThreadTally() : m_index(registry().tallies.fetch_add(1)) {}

void ThreadTally::add()
{
    Slots* const slots = m_index < MaxTallies ? localSlots() : nullptr;
    if (!slots) [[unlikely]] {
        m_shared.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    std::atomic<uint32_t>& slot = (*slots)[m_index];
    slot.store(slot.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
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
