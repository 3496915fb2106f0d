#pragma once

#include "game/things/dat/plaindatrecord.h"
#include "game/things/types/thingtype.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <memory_resource>
#include <new>
#include <utility>

class ArenaBlocks;

// The types of one load side by side in one array, their sprite ids after
// them, on one block that a later load may take again. The registry's
// pointers share the one count of the array: the last to let go destroys
// every type and gives the block back.
class ThingTypeBlock : public std::enable_shared_from_this<ThingTypeBlock>
{
public:
    ThingTypeBlock(std::shared_ptr<ArenaBlocks> blocks, size_t types, size_t spriteBytes);
    ThingTypeBlock(const ThingTypeBlock&) = delete;
    ThingTypeBlock& operator=(const ThingTypeBlock&) = delete;
    ~ThingTypeBlock();

    // A new type at the end of the array, made from the arguments after the
    // block (none: a null type); null once the array is full.
    template<typename... Args>
    ThingType* add(Args&&... args)
    {
        if (m_count == m_capacity)
            return nullptr;
        prefetchAhead(m_types + m_count);
        ThingType* type = new (m_types + m_count) ThingType(this, std::forward<Args>(args)...);
        ++m_count;
        return type;
    }
    // The same from a common record, made in its place from the record's
    // values. False once the array is full.
    bool addRecord(uint16_t clientId, ThingCategory category, const PlainDatRecord& record, const uint32_t* spriteIds)
    {
        if (m_count == m_capacity)
            return false;
        prefetchAhead(m_types + m_count);
        new (m_types + m_count) ThingType(this, clientId, category, record, spriteIds);
        ++m_count;
        return true;
    }

    // A stretch of the array filled on another thread while the front is
    // read: from slot `first` on, its ids in a room of their own. The front
    // comes first in the file, so its ids take at most `frontIdBytes`. The
    // stretch keeps its own ends: the block's line, which the front writes
    // at every record, is never read on the other core.
    struct Stretch
    {
        size_t first{ 0 };
        size_t count{ 0 };
        ThingType* types{ nullptr };
        ThingType* typesEnd{ nullptr };
        uint32_t* idsAt{ nullptr };
        uint32_t* idsEnd{ nullptr };
    };
    // An empty stretch (no room) when the front's room leaves none.
    Stretch stretchFrom(size_t first, size_t frontIdBytes);
    // The next common record of the stretch, made as addRecord makes it;
    // false once the array or the stretch's room is full.
    bool addRecord(Stretch& stretch, uint16_t clientId, ThingCategory category, const PlainDatRecord& record)
    {
        ThingType* const slot = stretch.types + stretch.count;
        if (slot == stretch.typesEnd || record.spriteCount > static_cast<size_t>(stretch.idsEnd - stretch.idsAt))
            return false;
        uint32_t* ids = stretch.idsAt;
        stretch.idsAt += record.spriteCount;
        record.copyIds(ids);
        prefetchAhead(slot);
        new (slot) ThingType(this, clientId, category, record, ids);
        ++stretch.count;
        return true;
    }
    // Once both threads are done: a stretch that starts where the front
    // ends carries the array on, and later ids go to its room.
    void takeIn(const Stretch& stretch);

    bool full() const { return m_count == m_capacity; }
    size_t size() const { return m_count; }
    ThingType* at(size_t index) { return m_types + index; }
    std::pmr::memory_resource* spriteStore() { return &m_ids; }
    // Room for count ids: the block's own while it lasts, then the heap's.
    // Inline, for the reader of the common record.
    uint32_t* takeIds(size_t count)
    {
        if (count <= static_cast<size_t>(m_idsEnd - m_idsAt)) {
            uint32_t* ids = m_idsAt;
            m_idsAt += count;
            return ids;
        }
        return static_cast<uint32_t*>(m_overflow.allocate(count * sizeof(uint32_t), alignof(uint32_t)));
    }
    // One of the array's types, owned with all of them.
    std::shared_ptr<ThingType> share(ThingType* type) { return { shared_from_this(), type }; }

private:
    // The lines of a type a few on, asked for before they are written:
    // fresh lines would otherwise stall the stores of each record in turn.
    static void prefetchAhead(const ThingType* slot)
    {
        constexpr size_t Ahead = 6;
        const char* ahead = reinterpret_cast<const char*>(slot + Ahead);
        for (size_t at = 0; at < sizeof(ThingType); at += 64)
            __builtin_prefetch(ahead + at, 1);
    }

    // The same room as a store, for readers that take one.
    class IdStore : public std::pmr::memory_resource
    {
    public:
        explicit IdStore(ThingTypeBlock& block) : m_block(block) {}

    private:
        void* do_allocate(size_t bytes, size_t) override { return m_block.takeIds((bytes + sizeof(uint32_t) - 1) / sizeof(uint32_t)); }
        void do_deallocate(void*, size_t, size_t) override {}
        bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

        ThingTypeBlock& m_block;
    };

    std::shared_ptr<ArenaBlocks> m_blocks;
    size_t m_bytes;
    void* m_block;
    ThingType* m_types;
    size_t m_capacity;
    size_t m_count{ 0 };
    // A stretch the front never reached, destroyed with the rest.
    Stretch m_apart;
    uint32_t* m_idsAt;
    uint32_t* m_idsEnd;
    // Ids past the room counted for them go to the heap, not to a block a
    // later load would look for.
    std::pmr::monotonic_buffer_resource m_overflow{ std::pmr::new_delete_resource() };
    IdStore m_ids{ *this };
};

// Here, where the loader makes the types: the record's values go into the
// type from where the reader left them, without a trip through memory.
inline ThingType::ThingType(ThingTypeBlock* block, uint16_t clientId, ThingCategory category, const PlainDatRecord& record,
                     const uint32_t* spriteIds)
    : m_flags(record.flags),
      m_block(block),
      m_spriteIds(spriteIds),
      m_textures(record.phases),
      m_spriteCount(record.spriteCount),
      m_size(record.width, record.height),
      m_displacement(record.displacement),
      m_id(clientId),
      m_groundSpeed(record.groundSpeed),
      m_maxTextLength(record.maxTextLength),
      m_light(record.light),
      m_category(category),
      m_null(false),
      m_animationPhases(record.phases),
      m_realSize(record.realSize),
      m_numPatternX(record.patternX),
      m_numPatternY(record.patternY),
      m_numPatternZ(record.patternZ),
      m_layers(record.layers),
      m_minimapColor(record.minimapColor),
      m_clothSlot(record.clothSlot),
      m_elevation(record.elevation),
      m_defaultAction(record.defaultAction)
{}
