#include "game/things/types/thingtexturelist.h"

#include <memory>
#include <new>

void ThingTextureList::destroy(Made* made)
{
    if (!made)
        return;
    std::destroy_n(made->entries(), made->count);
    made->~Made();
    ::operator delete(made);
}

void ThingTextureList::drop()
{
    destroy(m_made.exchange(nullptr, std::memory_order_acq_rel));
}

ThingTextureList::Made* ThingTextureList::madeOnce() const
{
    Made* made = m_made.load(std::memory_order_acquire);
    if (made || m_count == 0)
        return made;
    // Two first looks at once: one set is kept, the other dropped.
    auto* fresh = new (::operator new(sizeof(Made) + m_count * sizeof(TextureData))) Made(m_count);
    std::uninitialized_default_construct_n(fresh->entries(), m_count);
    if (m_made.compare_exchange_strong(made, fresh, std::memory_order_acq_rel))
        return fresh;
    destroy(fresh);
    return made;
}
