#pragma once

#include <array>
#include <cstddef>
#include <memory_resource>
#include <mutex>

// The blocks of the thing-type arenas. The last two large blocks given back
// are kept as they are, and a load asking for the same size gets one again:
// a reload then writes into pages already mapped instead of faulting in a
// fresh set. Their pages are not lent back to the kernel (MADV_FREE) either:
// the first write to each lent page takes the slow path, which on a reload
// cost as much as a fifth of it. Any thread may give a block back (old
// registries die on the worker pool); two are kept because the registry
// before last may still be dying while a reload starts.
class ArenaBlocks : public std::pmr::memory_resource
{
public:
    ArenaBlocks() = default;
    ArenaBlocks(const ArenaBlocks&) = delete;
    ArenaBlocks& operator=(const ArenaBlocks&) = delete;
    ~ArenaBlocks() override;

private:
    void* do_allocate(size_t bytes, size_t alignment) override;
    void do_deallocate(void* p, size_t bytes, size_t alignment) override;
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

    struct Spare
    {
        void* block{ nullptr };
        size_t bytes{ 0 };
        size_t alignment{ 0 };
    };

    std::mutex m_mutex;
    // The newer first.
    std::array<Spare, 2> m_spares;
};
