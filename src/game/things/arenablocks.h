#pragma once

#include <cstddef>
#include <memory_resource>
#include <mutex>

// The blocks of the thing-type arenas. The last large block given back is
// kept, its pages left to the kernel to take when memory runs short, and a
// load asking for the same size gets it again: a reload then writes into
// pages already mapped instead of faulting in a fresh set. Any thread may
// give a block back (old registries die on the worker pool).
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

    std::mutex m_mutex;
    void* m_spare{ nullptr };
    size_t m_spareBytes{ 0 };
    size_t m_spareAlignment{ 0 };
};
