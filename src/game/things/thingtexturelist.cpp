#include "game/things/thingtexturelist.h"

void ThingTextureList::drop()
{
    delete[] m_entries.exchange(nullptr, std::memory_order_acq_rel);
}

TextureData* ThingTextureList::entries() const
{
    TextureData* entries = m_entries.load(std::memory_order_acquire);
    if (entries || m_count == 0)
        return entries;
    // Two first looks at once: one set is kept, the other dropped.
    auto* made = new TextureData[m_count];
    if (m_entries.compare_exchange_strong(entries, made, std::memory_order_acq_rel))
        return made;
    delete[] made;
    return entries;
}
