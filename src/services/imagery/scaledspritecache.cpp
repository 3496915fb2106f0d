#include "services/imagery/scaledspritecache.h"

#include "services/imagery/sources.h"

namespace qen::mapimg {

namespace {

bool validSize(int size)
{
    return size == 1 || size == 2 || size == 4 || size == 8 || size == 16 || size == 32;
}

// Premultiplies the sprite in place and box-filters it down; null when
// nothing of it is visible.
ScaledSpritePtr scale(std::vector<uint8_t>& rgba, int size)
{
    for (size_t i = 0; i < SpriteBytes; i += 4) {
        const unsigned a = rgba[i + 3];
        for (size_t c = 0; c < 3; ++c)
            rgba[i + c] = static_cast<uint8_t>((rgba[i + c] * a + 127) / 255);
    }
    auto sprite = std::make_shared<ScaledSprite>();
    sprite->size = size;
    sprite->pixels.resize(static_cast<size_t>(size) * size * 4);
    const int e = SpriteSide / size;
    const unsigned area = static_cast<unsigned>(e * e);
    bool visible = false;
    for (int oy = 0; oy < size; ++oy) {
        for (int ox = 0; ox < size; ++ox) {
            unsigned sums[4] = {};
            for (int dy = 0; dy < e; ++dy) {
                const uint8_t* row = &rgba[static_cast<size_t>(((oy * e + dy) * SpriteSide + ox * e) * 4)];
                for (int dx = 0; dx < e; ++dx)
                    for (int c = 0; c < 4; ++c)
                        sums[c] += row[dx * 4 + c];
            }
            uint8_t* out = &sprite->pixels[static_cast<size_t>((oy * size + ox) * 4)];
            for (int c = 0; c < 4; ++c)
                out[c] = static_cast<uint8_t>((sums[c] + area / 2) / area);
            visible |= out[3] != 0;
        }
    }
    return visible ? sprite : nullptr;
}

}

ScaledSpriteCache::ScaledSpriteCache(SpriteSource& source, size_t capacity) : m_source(source), m_capacity(capacity)
{
    m_entries.max_load_factor(1.0f);
}

ScaledSpriteCache::~ScaledSpriteCache() = default;

ScaledSpritePtr ScaledSpriteCache::get(uint32_t id, int size)
{
    if (!validSize(size))
        return nullptr;
    const uint64_t key = uint64_t{ id } * 64 + static_cast<uint64_t>(size);
    const std::lock_guard lock(m_mutex);
    if (const auto found = m_entries.find(key); found != m_entries.end()) {
        if (size == SpriteSide)
            m_recent.splice(m_recent.begin(), m_recent, m_places.at(key));
        return found->second;
    }

    m_scratch.resize(SpriteBytes);
    ScaledSpritePtr sprite;
    if (m_source.getSprite(id, m_scratch.data()))
        sprite = scale(m_scratch, size);
    m_entries.emplace(key, sprite);
    if (size == SpriteSide) {
        m_recent.push_front(key);
        m_places.emplace(key, m_recent.begin());
        while (m_recent.size() > m_capacity) {
            m_entries.erase(m_recent.back());
            m_places.erase(m_recent.back());
            m_recent.pop_back();
        }
    }
    return sprite;
}

}
