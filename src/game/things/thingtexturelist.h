#pragma once

#include "game/things/texturedata.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

// The phase atlases of a thing type. The entries are made on the first look
// from any thread, so a load of many types writes none of them.
class ThingTextureList
{
public:
    ThingTextureList() = default;
    explicit ThingTextureList(size_t count) : m_count(static_cast<uint32_t>(count)) {}
    ThingTextureList(const ThingTextureList&) = delete;
    ThingTextureList& operator=(const ThingTextureList&) = delete;
    ~ThingTextureList() { delete[] m_entries.load(std::memory_order_relaxed); }

    // Only while no other thread looks: count new empty entries.
    void reset(size_t count)
    {
        // A fresh type has none: no locked exchange, which would wait for
        // every store of the load before it.
        if (m_entries.load(std::memory_order_relaxed))
            drop();
        m_count = static_cast<uint32_t>(count);
    }

    size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    // The entries if some thread made them, else null; makes none.
    TextureData* made() const { return m_entries.load(std::memory_order_acquire); }

    TextureData* begin() { return entries(); }
    TextureData* end() { return entries() + m_count; }
    const TextureData* begin() const { return entries(); }
    const TextureData* end() const { return entries() + m_count; }
    TextureData& operator[](size_t index) { return entries()[index]; }
    const TextureData& operator[](size_t index) const { return entries()[index]; }
    TextureData& front() { return entries()[0]; }
    const TextureData& front() const { return entries()[0]; }
    TextureData& back() { return entries()[m_count - 1]; }
    const TextureData& back() const { return entries()[m_count - 1]; }

private:
    TextureData* entries() const;
    void drop();

    mutable std::atomic<TextureData*> m_entries{ nullptr };
    uint32_t m_count{ 0 };
};
