#include "app/stdext/thread.h"

#include <atomic>

namespace stdext {

uint16_t get_thread_id()
{
    static std::atomic<uint16_t> counter{ 65535 };
    thread_local uint16_t id = 65535;
    if (id == 65535)
        id = static_cast<uint16_t>(counter.fetch_add(1, std::memory_order_relaxed) + 1);
    return id;
}

}
