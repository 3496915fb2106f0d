#include "game/map/core/tileslabs.h"

#include <sys/mman.h>

#include <cstdint>
#include <mutex>
#include <new>

namespace {

constexpr size_t SlabBytes = size_t{ 2 } << 20;

struct FreeBlock
{
    FreeBlock* next;
};

// Never destroyed: tiles may be freed during the exit.
struct Slabs
{
    std::mutex mutex;
    FreeBlock* free{ nullptr };
    std::byte* next{ nullptr };
    std::byte* end{ nullptr };
};

Slabs& slabs()
{
    static Slabs* const instance = new Slabs;
    return *instance;
}

// One huge page where the kernel has one to give, else ordinary pages.
std::byte* newSlab()
{
    void* slab = ::operator new(SlabBytes, std::align_val_t{ SlabBytes });
#ifdef MADV_HUGEPAGE
    ::madvise(slab, SlabBytes, MADV_HUGEPAGE);
#endif
    return static_cast<std::byte*>(slab);
}

}

void* TileSlabs::take()
{
    Slabs& shared = slabs();
    const std::lock_guard lock(shared.mutex);
    if (FreeBlock* block = shared.free) {
        shared.free = block->next;
        return block;
    }
    if (shared.end - shared.next < static_cast<std::ptrdiff_t>(SlotSize)) {
        shared.next = newSlab() + BlockOffset;
        shared.end = shared.next - BlockOffset + SlabBytes;
    }
    void* block = shared.next;
    shared.next += SlotSize;
    return block;
}

void TileSlabs::give(void* block) noexcept
{
    Slabs& shared = slabs();
    const std::lock_guard lock(shared.mutex);
    auto* freed = static_cast<FreeBlock*>(block);
    freed->next = shared.free;
    shared.free = freed;
}
