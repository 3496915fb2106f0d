#pragma once

#include "game/things/types/texturedata.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

// The phase atlases of a thing type and the time of its last look. Both
// are made on the first look from any thread, so a load of many types
// writes none of them and the type keeps no room for them.
class ThingTextureList
{
public:
    ThingTextureList() = default;
    explicit ThingTextureList(size_t count) : m_count(static_cast<uint16_t>(count)) {}
    ThingTextureList(const ThingTextureList&) = delete;
    ThingTextureList& operator=(const ThingTextureList&) = delete;
    ~ThingTextureList() { destroy(m_made.load(std::memory_order_relaxed)); }

    // Only while no other thread looks: count new empty entries.
    void reset(size_t count)
    {
        // A fresh type has none: no locked exchange, which would wait for
        // every store of the load before it.
        if (m_made.load(std::memory_order_relaxed))
            drop();
        m_count = static_cast<uint16_t>(count);
    }

    size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    // The entries if some thread made them, else null; makes none.
    TextureData* made() const
    {
        Made* made = m_made.load(std::memory_order_acquire);
        return made ? made->entries() : nullptr;
    }
    // Makes the entries; a list without any keeps no time.
    void markUsed(int64_t millis) const
    {
        if (Made* made = madeOnce())
            made->lastUse.store(millis, std::memory_order_relaxed);
    }
    // The time markUsed was last given, 0 before it.
    int64_t lastUse() const
    {
        const Made* made = m_made.load(std::memory_order_acquire);
        return made ? made->lastUse.load(std::memory_order_relaxed) : 0;
    }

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
    // One block: the time, then the entries.
    struct Made
    {
        explicit Made(size_t count) : count(count) {}
        TextureData* entries() { return reinterpret_cast<TextureData*>(this + 1); }

        std::atomic<int64_t> lastUse{ 0 };
        size_t count;
    };
    static_assert(sizeof(Made) % alignof(TextureData) == 0);

    TextureData* entries() const
    {
        Made* made = madeOnce();
        return made ? made->entries() : nullptr;
    }
    Made* madeOnce() const;
    static void destroy(Made* made);
    void drop();

    mutable std::atomic<Made*> m_made{ nullptr };
    // Phases count in a byte: the rest of the word is the owner's.
    uint16_t m_count{ 0 };
};
