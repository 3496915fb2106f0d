#include "services/imagery/blockcache.h"

#include "services/imagery/pack.h"

#include <string>

namespace qen::mapimg {

BlockPtr BlockCache::get(int bx, int by, bool& absent)
{
    absent = false;
    const int i = m_pack.index.empty() ? -1 : m_pack.findBlock(bx, by);
    if (i < 0) {
        absent = true;
        return nullptr;
    }
    const uint32_t key = m_pack.index[static_cast<size_t>(i)].key;
    {
        const std::lock_guard lock(m_mutex);
        if (const auto found = m_places.find(key); found != m_places.end()) {
            m_recent.splice(m_recent.begin(), m_recent, found->second);
            return found->second->second;
        }
    }

    auto block = std::make_shared<Block>();
    std::string error;
    BlockPtr decoded;
    if (m_pack.loadBlock(i, *block, error))
        decoded = std::move(block);

    const std::lock_guard lock(m_mutex);
    if (const auto found = m_places.find(key); found != m_places.end())
        return found->second->second;
    m_recent.emplace_front(key, decoded);
    m_places.emplace(key, m_recent.begin());
    while (m_recent.size() > Capacity) {
        m_places.erase(m_recent.back().first);
        m_recent.pop_back();
    }
    return decoded;
}

size_t BlockCache::size() const
{
    const std::lock_guard lock(m_mutex);
    return m_recent.size();
}

}
