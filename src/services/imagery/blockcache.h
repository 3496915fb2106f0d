#pragma once

#include "services/imagery/block.h"

#include <cstdint>
#include <list>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace qen::mapimg {

struct Pack;

// The decoded blocks of one floor, most recently used first. Blocks decode
// outside the lock; a block that failed is kept as null so it is not decoded
// again until it is evicted.
class BlockCache
{
public:
    static constexpr size_t Capacity = 256;

    explicit BlockCache(const Pack& pack) : m_pack(pack) {}

    // absent: the pack holds no such block.
    BlockPtr get(int bx, int by, bool& absent);
    size_t size() const;

private:
    using Entry = std::pair<uint32_t, BlockPtr>;

    const Pack& m_pack;
    mutable std::mutex m_mutex;
    std::list<Entry> m_recent;
    std::unordered_map<uint32_t, std::list<Entry>::iterator> m_places;
};

}
