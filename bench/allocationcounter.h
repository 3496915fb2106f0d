#pragma once

// The counting operator new of a benchmark program: include it from exactly
// one source file of the program; allocations.h declares the counters. It pairs with free(); GCC cannot see that.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include "allocations.h"

#include <cstdlib>
#include <new>

namespace benchheap {

std::atomic<size_t> allocations{ 0 };
std::atomic<size_t> bytes{ 0 };

namespace {
thread_local size_t thisThread = 0;
}

size_t threadAllocations()
{
    return thisThread;
}

}

void* operator new(size_t size)
{
    benchheap::allocations.fetch_add(1, std::memory_order_relaxed);
    benchheap::bytes.fetch_add(size, std::memory_order_relaxed);
    ++benchheap::thisThread;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
