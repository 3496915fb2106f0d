#pragma once

#include "../allocations.h"

#include <cstdint>

// Heap allocations of the whole benchmark program so far.
inline uint64_t allocationCount()
{
    return benchheap::allocations.load(std::memory_order_relaxed);
}
