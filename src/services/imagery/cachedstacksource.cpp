#include "services/imagery/cachedstacksource.h"

#include "services/imagery/blockcache.h"
#include "services/imagery/pack.h"

namespace qen::mapimg {

CachedStackSource::CachedStackSource(BlockCache& cache) : m_cache(cache)
{
    m_scratch.reserve(MaxTileItems);
}

void CachedStackSource::use(int x, int y)
{
    const int bx = x / BlockSide;
    const int by = y / BlockSide;
    const int64_t key = blockKey(static_cast<uint32_t>(bx), static_cast<uint32_t>(by));
    if (key == m_key)
        return;
    m_block = m_cache.get(bx, by, m_absent);
    m_key = key;
}

int CachedStackSource::isEmptyAt(int x, int y)
{
    if (!inTileRange(x, y))
        return 1;
    use(x, y);
    return m_absent ? BlockSide - x % BlockSide : 0;
}

int CachedStackSource::getStack(int x, int y, const uint16_t*& out)
{
    out = nullptr;
    if (!inTileRange(x, y))
        return 0;
    use(x, y);
    if (!m_block)
        return 0;
    const int tx = x % BlockSide;
    const int ty = y % BlockSide;
    const int count = m_block->countAt(tx, ty);
    m_scratch.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        m_scratch[static_cast<size_t>(i)] = m_block->itemAt(tx, ty, i);
    out = m_scratch.data();
    return count;
}

}
