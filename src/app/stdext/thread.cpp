#include "app/stdext/thread.h"

#include <atomic>
#include <limits>

namespace stdext {

uint32_t get_thread_id()
{
    constexpr uint32_t Unassigned = std::numeric_limits<uint32_t>::max();
    static std::atomic<uint32_t> counter{ 0 };
    thread_local uint32_t id = Unassigned;
    if (id == Unassigned)
        id = counter.fetch_add(1, std::memory_order_relaxed);
    return id;
}

}
