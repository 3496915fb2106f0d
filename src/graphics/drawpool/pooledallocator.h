#pragma once

#include <cstddef>
#include <mutex>
#include <new>
#include <vector>

// Recycles same-sized blocks, such as the control blocks of the shared
// pointers a draw pool hands out every frame, so a steady frame allocates
// nothing.
class BlockCache
{
public:
    ~BlockCache()
    {
        for (void* block : m_blocks)
            ::operator delete(block);
    }

    void* take(size_t size)
    {
        {
            std::lock_guard lock(m_mutex);
            if (size == m_size && !m_blocks.empty()) {
                void* block = m_blocks.back();
                m_blocks.pop_back();
                return block;
            }
        }
        return ::operator new(size);
    }

    void give(void* block, size_t size)
    {
        std::lock_guard lock(m_mutex);
        if (m_size == 0)
            m_size = size;
        if (size != m_size) {
            ::operator delete(block);
            return;
        }
        m_blocks.push_back(block);
    }

private:
    std::mutex m_mutex;
    std::vector<void*> m_blocks;
    size_t m_size{ 0 };
};

template<typename T>
class PooledAllocator
{
public:
    using value_type = T;

    explicit PooledAllocator(BlockCache* cache) : m_cache(cache) {}
    template<typename U>
    PooledAllocator(const PooledAllocator<U>& other) : m_cache(other.cache()) {}

    T* allocate(size_t n) { return static_cast<T*>(m_cache->take(n * sizeof(T))); }
    void deallocate(T* p, size_t n) { m_cache->give(p, n * sizeof(T)); }
    BlockCache* cache() const { return m_cache; }

    template<typename U>
    bool operator==(const PooledAllocator<U>& other) const { return m_cache == other.cache(); }

private:
    BlockCache* m_cache;
};
