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

    explicit BlockCache(bool& gone) : m_gone(gone) {}
    ~BlockCache()
    {
        m_gone = true;
        t_cache = nullptr;
        for (void* block : m_blocks)
            ::operator delete(block);
    }
    BlockCache(const BlockCache&) = delete;
    BlockCache& operator=(const BlockCache&) = delete;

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

    // Null once the thread's cache is gone: blocks freed by static objects
    // at exit go straight back to the heap. The pointer is plain thread
    // data, so the common call skips the guard of the cache's construction.
    static BlockCache* local()
    {
        if (t_cache)
            return t_cache;
        return make();
    }

private:
    static BlockCache* make()
    {
        thread_local bool gone = false;
        if (gone)
            return nullptr;
        thread_local BlockCache cache(gone);
        t_cache = &cache;
        return t_cache;
    }

    bool& m_gone;
    std::vector<void*> m_blocks;
    static constinit thread_local BlockCache* t_cache;
};

template<std::size_t Size>
constinit thread_local BlockCache<Size>* BlockCache<Size>::t_cache = nullptr;

// An allocator whose single objects come from Source, the rest from the
// heap: Source::take<T>() may give null and Source::give<T>(p) false to
// leave the block to the heap.
template<typename T, typename Source>
struct SourceAllocator
{
    using value_type = T;

    SourceAllocator() = default;
    template<typename U>
    SourceAllocator(const SourceAllocator<U, Source>&) noexcept
    {}

    T* allocate(std::size_t n)
    {
        if (n == 1) {
            if (void* block = Source::template take<T>())
                return static_cast<T*>(block);
        }
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }

    void deallocate(T* p, std::size_t n) noexcept
    {
        if (n == 1 && Source::template give<T>(p))
            return;
        ::operator delete(p);
    }

    template<typename U>
    bool operator==(const SourceAllocator<U, Source>&) const noexcept
    {
        return true;
    }
};

// Single objects that Slabs::fits<T>() come from Slabs::take() and go back
// to Slabs::give(); the rest go to the heap.
template<typename Slabs>
struct SlabSource
{
    template<typename T>
    static void* take()
    {
        if constexpr (Slabs::template fits<T>())
            return Slabs::take();
        return nullptr;
    }

    template<typename T>
    static bool give(void* block) noexcept
    {
        if constexpr (Slabs::template fits<T>()) {
            Slabs::give(block);
            return true;
        }
        return false;
    }
};

// The thread's cache of blocks of the object's size.
struct BlockSource
{
    template<typename T>
    static void* take()
    {
        auto* cache = BlockCache<sizeof(T)>::local();
        return cache ? cache->take() : nullptr;
    }

    template<typename T>
    static bool give(void* block) noexcept
    {
        auto* cache = BlockCache<sizeof(T)>::local();
        if (!cache)
            return false;
        cache->give(block);
        return true;
    }
};

template<typename T>
using Allocator = SourceAllocator<T, BlockSource>;

}
