#pragma once

#include "app/core/recyclingallocator.h"

#include <cstddef>
#include <new>

// Room for items, carved in order from slabs aligned to cache lines: a
// plain item with its reference counts fills two whole lines, and the
// items of a map, made one after another, lie side by side. Each thread
// takes and gives on its own list; slots a thread still had when it ended
// wait in a common list for any thread. Slabs are kept for the process.
class ItemSlabs
{
public:
    static constexpr size_t Line = 64;
    static constexpr size_t SlotSize = 2 * Line;
    static constexpr size_t SlotsPerSlab = 256;

    static void* take();
    static void give(void* slot) noexcept;

    // A single object that fits a slot takes one; anything else the heap.
    template<typename T>
    static constexpr bool fits()
    {
        return sizeof(T) <= SlotSize && alignof(T) <= Line;
    }

    using Source = recycling::SlabSource<ItemSlabs>;

    // For std::allocate_shared.
    template<typename T>
    using Allocator = recycling::SourceAllocator<T, Source>;
};
