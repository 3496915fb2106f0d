#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace qen::mapimg {

class SpriteSource;

// A sprite box-filtered to size x size pixels, RGBA premultiplied by alpha.
struct ScaledSprite
{
    int size{ 0 };
    std::vector<uint8_t> pixels;
};

using ScaledSpritePtr = std::shared_ptr<const ScaledSprite>;

// Scaled sprites by (id, size); unreadable and fully transparent ones are
// kept as null. Only full-size entries are evicted, oldest first.
class ScaledSpriteCache
{
public:
    static constexpr size_t DefaultCapacity = 4096;

    explicit ScaledSpriteCache(SpriteSource& source, size_t capacity = DefaultCapacity);
    ~ScaledSpriteCache();

    // Null for a size other than 1, 2, 4, 8, 16 or 32.
    ScaledSpritePtr get(uint32_t id, int size);

private:
    SpriteSource& m_source;
    const size_t m_capacity;
    std::mutex m_mutex;
    std::unordered_map<uint64_t, ScaledSpritePtr> m_entries;
    std::list<uint64_t> m_recent;
    std::unordered_map<uint64_t, std::list<uint64_t>::iterator> m_places;
    std::vector<uint8_t> m_scratch;
};

}
