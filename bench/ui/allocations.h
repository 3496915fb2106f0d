#pragma once

#include "../allocations.h"

#include <cstddef>

// Heap allocations and bytes of the whole process so far (bench_ui counts
// every operator new).
inline size_t allocationCount()
{
    return benchheap::allocations.load(std::memory_order_relaxed);
}
inline size_t allocatedBytes()
{
    return benchheap::bytes.load(std::memory_order_relaxed);
}
