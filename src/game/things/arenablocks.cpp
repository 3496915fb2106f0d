#include "game/things/arenablocks.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <new>

namespace {

// Smaller blocks are cheap to map again.
constexpr size_t KeptBlockBytes = size_t{ 1 } << 20;

void release(void* p, size_t alignment)
{
    ::operator delete(p, std::align_val_t(alignment));
}

// The whole pages inside the block may be dropped by the kernel under
// pressure; written again before that, they stay without a fault.
void lendPages(void* p, size_t bytes)
{
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = (reinterpret_cast<uintptr_t>(p) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<uintptr_t>(p) + bytes) & ~(page - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_FREE);
}

}

ArenaBlocks::~ArenaBlocks()
{
    if (m_spare)
        release(m_spare, m_spareAlignment);
}

void* ArenaBlocks::do_allocate(size_t bytes, size_t alignment)
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_spare && m_spareBytes == bytes && m_spareAlignment == alignment) {
            void* block = m_spare;
            m_spare = nullptr;
            return block;
        }
    }
    return ::operator new(bytes, std::align_val_t(alignment));
}

void ArenaBlocks::do_deallocate(void* p, size_t bytes, size_t alignment)
{
    if (bytes < KeptBlockBytes) {
        release(p, alignment);
        return;
    }
    lendPages(p, bytes);
    void* dropped = p;
    size_t droppedAlignment = alignment;
    {
        const std::lock_guard lock(m_mutex);
        std::swap(dropped, m_spare);
        std::swap(droppedAlignment, m_spareAlignment);
        m_spareBytes = bytes;
    }
    if (dropped)
        release(dropped, droppedAlignment);
}
