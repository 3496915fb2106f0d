#include "game/things/dat/arenablocks.h"

#include <new>
#include <utility>

namespace {

// Smaller blocks are cheap to map again.
constexpr size_t KeptBlockBytes = size_t{ 1 } << 20;

void release(void* p, size_t alignment)
{
    ::operator delete(p, std::align_val_t(alignment));
}

}

ArenaBlocks::~ArenaBlocks()
{
    for (const Spare& spare : m_spares) {
        if (spare.block)
            release(spare.block, spare.alignment);
    }
}

void* ArenaBlocks::do_allocate(size_t bytes, size_t alignment)
{
    {
        const std::lock_guard lock(m_mutex);
        for (Spare& spare : m_spares) {
            if (spare.block && spare.bytes == bytes && spare.alignment == alignment)
                return std::exchange(spare, Spare{}).block;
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
    Spare dropped{ p, bytes, alignment };
    {
        const std::lock_guard lock(m_mutex);
        // The newer moves down, dropping the older when both are kept.
        if (m_spares[0].block)
            dropped = std::exchange(m_spares[1], m_spares[0]);
        else
            dropped = {};
        m_spares[0] = Spare{ p, bytes, alignment };
    }
    if (dropped.block)
        release(dropped.block, dropped.alignment);
}
