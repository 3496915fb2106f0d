#pragma once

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

    // For std::allocate_shared: a single object that fits a slot takes
    // one, anything else goes to the heap.
    template<typename T>
    struct Allocator
    {
        using value_type = T;

        Allocator() = default;
        template<typename U>
        Allocator(const Allocator<U>&) noexcept
        {}

        static constexpr bool Fits = sizeof(T) <= SlotSize && alignof(T) <= Line;

        T* allocate(size_t n)
        {
            if constexpr (Fits) {
                if (n == 1)
                    return static_cast<T*>(take());
            }
            return static_cast<T*>(::operator new(n * sizeof(T)));
        }

        void deallocate(T* p, size_t n) noexcept
        {
            if constexpr (Fits) {
                if (n == 1) {
                    give(p);
                    return;
                }
            }
            ::operator delete(p);
        }

        template<typename U>
        bool operator==(const Allocator<U>&) const noexcept
        {
            return true;
        }
    };
};
