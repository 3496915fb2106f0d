#include "game/things/thingtypemanager.h"

#include "app/core/crypt.h"
#include "app/core/logger.h"
#include "app/core/threadpool.h"
#include "app/stdext/exception.h"
#include "game/things/arenablocks.h"
#include "game/things/datbytes.h"
#include "resources/filestream.h"
#include "resources/resourcemanager.h"
#include "script/luaglobalfield.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <memory_resource>

ThingTypeManager g_things;

namespace {

constexpr uint16_t FirstItemId = 100;

size_t firstIdOf(uint8_t category)
{
    return category == ThingCategoryItem ? FirstItemId : 1;
}

// The end of the attributes and the shape bytes of one group.
constexpr size_t MinRecordBytes = 7;
// Room for one type and the count block beside it.
constexpr size_t TypeBlockSize = sizeof(ThingType) + 64;

// One load's arena, on blocks that a later load may take again. Each
// type's count block holds one use of it and the load one more while it
// runs; the last to let go deletes it. The uses of every record are taken
// up front, so making a type touches no shared counter.
class LoadArena
{
public:
    LoadArena(std::shared_ptr<ArenaBlocks> blocks, size_t bytes, size_t records)
        : m_blocks(std::move(blocks)), m_arena(bytes, m_blocks.get()), m_reserved(records), m_uses(records + 1)
    {}
    LoadArena(const LoadArena&) = delete;
    LoadArena& operator=(const LoadArena&) = delete;

    std::pmr::memory_resource* resource() { return &m_arena; }
    // Room for one count block, which takes one of the uses.
    void* allocateBlock(size_t bytes, size_t alignment)
    {
        void* block = m_arena.allocate(bytes, alignment);
        if (m_handedOut == m_reserved) {
            m_uses.fetch_add(1, std::memory_order_relaxed);
            ++m_reserved;
        }
        ++m_handedOut;
        return block;
    }
    // Only on the loading thread, once: gives back the load's own use and
    // those no record took.
    void endLoad() { release(m_reserved - m_handedOut + 1); }
    void release(size_t uses)
    {
        if (m_uses.fetch_sub(uses, std::memory_order_acq_rel) == uses)
            delete this;
    }

private:
    ~LoadArena() = default;

    std::shared_ptr<ArenaBlocks> m_blocks;
    std::pmr::monotonic_buffer_resource m_arena;
    size_t m_reserved;
    size_t m_handedOut{ 0 };
    std::atomic<size_t> m_uses;
};

// Hands out the room of one load's arena to the types' count blocks.
// Nothing is given back: a freed block only drops its use of the arena.
template<typename T>
class ArenaAllocator
{
public:
    using value_type = T;

    explicit ArenaAllocator(LoadArena* arena) noexcept : m_arena(arena) {}
    template<typename U>
    ArenaAllocator(const ArenaAllocator<U>& other) noexcept : m_arena(other.arena())
    {}

    T* allocate(size_t n) { return static_cast<T*>(m_arena->allocateBlock(n * sizeof(T), alignof(T))); }
    void deallocate(T*, size_t) noexcept { m_arena->release(1); }

    LoadArena* arena() const noexcept { return m_arena; }
    template<typename U>
    bool operator==(const ArenaAllocator<U>& other) const noexcept
    {
        return m_arena == other.arena();
    }

private:
    LoadArena* m_arena;
};

// Asks for the lines of the types a few records on before they are written.
void prefetchAhead(const ThingType* type)
{
    constexpr size_t Distance = 8;
    constexpr size_t Line = 64;
    const char* ahead = reinterpret_cast<const char*>(type) + Distance * (sizeof(ThingType) + 16);
    for (size_t at = 0; at < sizeof(ThingType) + 16; at += Line)
        __builtin_prefetch(ahead + at, 1);
}

// The load's own use of its arena, given back however the load ends.
struct LoadHold
{
    explicit LoadHold(LoadArena* held) : arena(held) {}
    LoadHold(const LoadHold&) = delete;
    LoadHold& operator=(const LoadHold&) = delete;
    ~LoadHold() { arena->endLoad(); }

    LoadArena* arena;
};

}

ThingTypeManager::ThingTypeManager() : m_arenaBlocks(std::make_shared<ArenaBlocks>()) {}
ThingTypeManager::~ThingTypeManager() = default;

void ThingTypeManager::init()
{
    m_nullThingType = std::make_shared<ThingType>();
    for (ThingTypeList& list : m_thingTypes)
        list.assign(1, m_nullThingType);
    m_revision.fetch_add(1, std::memory_order_acq_rel);
}

void ThingTypeManager::clear()
{
    for (ThingTypeList& list : m_thingTypes)
        list.clear();
    m_revision.fetch_add(1, std::memory_order_acq_rel);
    m_proficiencyThings.clear();
    m_proficiencyThingsStale = true;
    m_proficienciesFile.clear();
    m_catalogPath.clear();
    m_catalog.reset();
}

bool ThingTypeManager::loadDat(std::string file)
{
    m_datLoaded = false;
    m_datSha256.clear();
    m_contentRevision = 0;
    m_datSignature = 0;

    try {
        file = g_resources.guessFilePath(file, "dat");
        const FileStreamPtr stream = g_resources.openFile(file);
        stream->cache();
        m_datSha256 = Crypt::sha256(stream->cachedBytes());

        m_datSignature = stream->getU32();
        m_contentRevision = static_cast<uint16_t>(m_datSignature);

        // The new lists are built aside: a failed load keeps the old ones.
        if (!m_nullThingType)
            m_nullThingType = std::make_shared<ThingType>();
        std::array<ThingTypeList, ThingLastCategory> lists;
        size_t records = 0;
        // Only the slots below a category's first id hold the null type: the
        // rest are filled by the records, each shared once.
        for (uint8_t category = 0; category < ThingLastCategory; ++category) {
            const size_t count = stream->getU16();
            ThingTypeList& list = lists[category];
            list.resize(count + 1);
            std::fill_n(list.begin(), std::min(count + 1, firstIdOf(category)), m_nullThingType);
            records += count + 1 - std::min(count + 1, firstIdOf(category));
        }

        // The records are read in place from the one copy of the file, and
        // every type of the load and its sprite ids live in one arena.
        // A header that counts more records than the bytes left can hold
        // sizes the block by the bytes.
        // The sprite ids take at most twice the bytes left (16-bit ids).
        const size_t left = stream->size() - stream->tell();
        const size_t fits = left / MinRecordBytes + 1;
        const size_t reserved = std::min(records, fits);
        const LoadHold hold(new LoadArena(m_arenaBlocks, reserved * TypeBlockSize + 2 * left, reserved));
        LoadArena* const arena = hold.arena;
        const ArenaAllocator<ThingType> allocator(arena);
        DatBytes bytes(stream->name(), stream->cachedBytes(), stream->tell());
        for (uint8_t category = 0; category < ThingLastCategory; ++category) {
            ThingTypeList& list = lists[category];
            for (size_t id = firstIdOf(category); id < list.size(); ++id) {
                auto type = std::allocate_shared<ThingType>(allocator);
                // The types follow one another in the arena; the count's
                // locked add would wait for each type's lines in turn.
                prefetchAhead(type.get());
                type->unserialize(static_cast<uint16_t>(id), static_cast<ThingCategory>(category), bytes, arena->resource());
                list[id] = std::move(type);
            }
        }

        replaceLists(std::move(lists));
        m_proficiencyThingsStale = true;
        m_datLoaded = true;
        g_lua.callGlobalField("g_things", "onLoadDat", file);
        return true;
    } catch (const std::exception& e) {
        g_logger.error("Failed to read dat '{}': {}'", file, e.what());
        return false;
    }
}

void ThingTypeManager::replaceLists(std::array<ThingTypeList, ThingLastCategory> lists)
{
    std::swap(m_thingTypes, lists);
    m_revision.fetch_add(1, std::memory_order_acq_rel);
    // Tens of thousands of types take a while to free; readers that still
    // hold one keep it alive either way.
    if (g_threadPool && std::any_of(lists.begin(), lists.end(), [](const ThingTypeList& list) { return list.size() > 1; }))
        g_threadPool->submit([old = std::move(lists)]() mutable { old = {}; });
}

void ThingTypeManager::reportInvalid(uint16_t id, uint8_t category) const
{
    g_logger.error("Invalid thing type client id {} in category {}", id, static_cast<int>(category));
}

const ThingTypeList& ThingTypeManager::getThingTypes(uint8_t category) const
{
    if (category >= ThingLastCategory)
        throw stdext::exception("invalid thing type category {}", category);
    return m_thingTypes[category];
}

ThingType* ThingTypeManager::getRawThingType(uint16_t id, uint8_t category) const
{
    return isValid(id, category) ? m_thingTypes[category][id].get() : nullptr;
}

void ThingTypeManager::releaseIdleTextures(uint8_t category, size_t index, int64_t idleMillis) const
{
    if (index < getThingTypeCount(category))
        m_thingTypes[category][index]->releaseIdleTextures(idleMillis);
}

ThingTypeList ThingTypeManager::findThingTypeByAttr(ThingAttr attr, uint8_t category) const
{
    ThingTypeList found;
    if (category >= ThingLastCategory)
        return found;
    for (const ThingTypePtr& type : m_thingTypes[category]) {
        if (type->hasAttribute(attr))
            found.push_back(type);
    }
    return found;
}

const ThingTypeList& ThingTypeManager::getProficiencyThings()
{
    if (m_proficiencyThingsStale) {
        m_proficiencyThings.clear();
        for (const ThingTypePtr& type : m_thingTypes[ThingCategoryItem]) {
            if (!type->isNull() && type->getProficiencyId() != 0)
                m_proficiencyThings.push_back(type);
        }
        m_proficiencyThingsStale = false;
    }
    return m_proficiencyThings;
}
