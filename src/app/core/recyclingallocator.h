#pragma once

#include <cstddef>
#include <new>
#include <vector>

// Keeps freed blocks of one size per thread for the next allocation of that
// size on the same thread, as events are made and dropped by the thousand
// each frame. A block freed on another thread joins that thread's cache.
namespace recycling {

template<std::size_t Size>
class BlockCache
{
public:
    static constexpr std::size_t Kept = 16384;

    ~BlockCache()
    {
        for (void* block : m_blocks)
            ::operator delete(block);
    }

    void* take()
    {
        if (m_blocks.empty())
            return ::operator new(Size);
        void* block = m_blocks.back();
        m_blocks.pop_back();
        return block;
    }

    void give(void* block)
    {
        if (m_blocks.size() >= Kept) {
            ::operator delete(block);
            return;
        }
        m_blocks.push_back(block);
    }

    static BlockCache& local()
    {
        thread_local BlockCache cache;
        return cache;
    }

private:
    std::vector<void*> m_blocks;
};

template<typename T>
struct Allocator
{
    using value_type = T;

    Allocator() = default;
    template<typename U>
    Allocator(const Allocator<U>&) noexcept
    {}

    T* allocate(std::size_t n)
    {
        if (n != 1)
            return static_cast<T*>(::operator new(n * sizeof(T)));
        return static_cast<T*>(BlockCache<sizeof(T)>::local().take());
    }

    void deallocate(T* p, std::size_t n) noexcept
    {
        if (n != 1) {
            ::operator delete(p);
            return;
        }
        BlockCache<sizeof(T)>::local().give(p);
    }

    template<typename U>
    bool operator==(const Allocator<U>&) const noexcept
    {
        return true;
    }
};

}
