#include "heapcounter.h"

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <new>

namespace thingsheap {

std::atomic<size_t> allocations{ 0 };
std::atomic<size_t> liveBytes{ 0 };
std::atomic<size_t> peakBytes{ 0 };

}

namespace {

void* counted(void* p)
{
    thingsheap::allocations.fetch_add(1, std::memory_order_relaxed);
    const size_t usable = malloc_usable_size(p);
    const size_t live = thingsheap::liveBytes.fetch_add(usable, std::memory_order_relaxed) + usable;
    size_t peak = thingsheap::peakBytes.load(std::memory_order_relaxed);
    while (live > peak && !thingsheap::peakBytes.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
    }
    return p;
}

}

void* operator new(size_t size)
{
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    return counted(p);
}
void* operator new[](size_t size) { return operator new(size); }
// Arena blocks ask for an alignment; they count the same way.
void* operator new(size_t size, std::align_val_t alignment)
{
    void* p = nullptr;
    if (posix_memalign(&p, std::max(static_cast<size_t>(alignment), sizeof(void*)), size ? size : 1) != 0)
        throw std::bad_alloc();
    return counted(p);
}
void* operator new[](size_t size, std::align_val_t alignment) { return operator new(size, alignment); }
void operator delete(void* p) noexcept
{
    if (p)
        thingsheap::liveBytes.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
    std::free(p);
}
void operator delete(void* p, size_t) noexcept { operator delete(p); }
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete[](void* p, size_t) noexcept { operator delete(p); }
void operator delete(void* p, std::align_val_t) noexcept { operator delete(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::align_val_t) noexcept { operator delete(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { operator delete(p); }
