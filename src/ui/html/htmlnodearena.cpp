#include "ui/html/htmlnodearena.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <mutex>
#include <new>

namespace {

void* takeBlock(size_t size);
void giveBlock(void* memory, size_t size);

}

struct HtmlNodeArena::Block
{
    // Nodes handed out and not yet returned, plus one while the arena still
    // allocates from the block.
    std::atomic<uint32_t> holds{ 1 };
    char* next;
    char* end;
    size_t size;

    void release()
    {
        if (holds.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            const size_t bytes = size;
            this->~Block();
            giveBlock(this, bytes);
        }
    }
};

namespace {

constexpr size_t kAlign = 16;
// Room for one node with its reference counts and this allocator.
constexpr size_t kNodeRoom = (sizeof(HtmlNode) + 64 + kAlign - 1) / kAlign * kAlign;
// Blocks grow from a few nodes up to this size, so small parses stay small
// and one node kept alive pins at most this much.
constexpr size_t kFirstBlock = 4096;
constexpr size_t kLastBlock = 65536;
constexpr size_t kHeader = (sizeof(HtmlNodeArena::Block) + kAlign - 1) / kAlign * kAlign;

// Released blocks of the full size wait here for the next parse. Handed
// straight back, they merge at the top of the heap, which then returns the
// memory to the system only to fault it in again for the next page.
class BlockCache
{
public:
    void* take()
    {
        const std::lock_guard lock(m_mutex);
        return m_count > 0 ? m_blocks[--m_count] : nullptr;
    }
    bool give(void* memory)
    {
        const std::lock_guard lock(m_mutex);
        if (m_count == m_blocks.size())
            return false;
        m_blocks[m_count++] = memory;
        return true;
    }

private:
    std::mutex m_mutex;
    std::array<void*, 16> m_blocks{};
    size_t m_count{ 0 };
};

// Never destroyed: nodes held by other static objects may release their
// blocks after this file's statics are gone.
BlockCache& blockCache()
{
    static BlockCache* cache = new BlockCache;
    return *cache;
}

void* takeBlock(size_t size)
{
    if (size == kLastBlock)
        if (void* memory = blockCache().take())
            return memory;
    return ::operator new(size);
}

void giveBlock(void* memory, size_t size)
{
    if (size != kLastBlock || !blockCache().give(memory))
        ::operator delete(memory);
}

// The allocator stored with each node's reference counts; it remembers its
// block so that the node's memory goes back to it.
template<typename T>
struct BlockAllocator
{
    using value_type = T;

    explicit BlockAllocator(HtmlNodeArena::Block* block) noexcept : block(block) {}
    template<typename U>
    BlockAllocator(const BlockAllocator<U>& other) noexcept : block(other.block)
    {
    }

    // Only the one node with its count block: makeNode leaves room for it.
    T* allocate(size_t count)
    {
        static_assert(alignof(T) <= kAlign);
        static_assert(sizeof(T) <= kNodeRoom);
        assert(count == 1 && static_cast<size_t>(block->end - block->next) >= kNodeRoom);
        (void)count;
        T* out = reinterpret_cast<T*>(block->next);
        block->next += (sizeof(T) + kAlign - 1) / kAlign * kAlign;
        block->holds.fetch_add(1, std::memory_order_relaxed);
        return out;
    }

    void deallocate(T*, size_t) noexcept { block->release(); }

    template<typename U>
    bool operator==(const BlockAllocator<U>& other) const noexcept
    {
        return block == other.block;
    }

    HtmlNodeArena::Block* block;
};

}

HtmlNodeArena::HtmlNodeArena(size_t expectedNodes)
    : m_nextSize(std::clamp(std::min(expectedNodes, kLastBlock / kNodeRoom + 1) * kNodeRoom + kHeader, kFirstBlock, kLastBlock))
{
}

HtmlNodeArena::~HtmlNodeArena()
{
    if (m_block)
        m_block->release();
}

HtmlNodePtr HtmlNodeArena::makeNode()
{
    if (!m_block || static_cast<size_t>(m_block->end - m_block->next) < kNodeRoom) {
        if (m_block)
            m_block->release();
        const size_t size = m_nextSize;
        m_nextSize = std::min(size * 2, kLastBlock);
        char* memory = static_cast<char*>(takeBlock(size));
        m_block = new (memory) Block;
        m_block->next = memory + kHeader;
        m_block->end = memory + size;
        m_block->size = size;
    }
    return std::allocate_shared<HtmlNode>(BlockAllocator<HtmlNode>(m_block));
}
