#include "app/core/luaobject.h"

#include "app/core/luafieldsreleaser.h"
#include "app/stdext/demangle.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <typeinfo>

namespace {

std::atomic<LuaFieldsReleaser*> g_fieldsReleaser{ nullptr };
// Written by the script thread alone: a plain step, no locked one.
std::atomic<uint32_t> g_eventFieldsGeneration{ 0 };

// Two words of a text of 4 to 16 bytes, the second ending where it ends:
// they overlap for a text shorter than both.
template<typename Word>
bool sameWords(const char* a, const char* b, size_t size)
{
    Word a1, a2, b1, b2;
    std::memcpy(&a1, a, sizeof(Word));
    std::memcpy(&b1, b, sizeof(Word));
    std::memcpy(&a2, a + size - sizeof(Word), sizeof(Word));
    std::memcpy(&b2, b + size - sizeof(Word), sizeof(Word));
    return ((a1 ^ b1) | (a2 ^ b2)) == 0;
}

// Handler names are short: compared without a call.
bool sameText(const char* a, const char* b, size_t size)
{
    if (size >= 8 && size <= 16)
        return sameWords<uint64_t>(a, b, size);
    if (size >= 4 && size < 8)
        return sameWords<uint32_t>(a, b, size);
    return std::memcmp(a, b, size) == 0;
}

}

// An object sees a dozen handler names or so. They sit end to end in one
// block after this header, each as its length, whether a handler is there
// and its text: one allocation for the lot, found by a scan that compares
// lengths first, with no hashing.
struct LuaObject::EventFields
{
    static constexpr size_t FirstCapacity = 256;
    static constexpr size_t PresentAt = sizeof(uint32_t);
    static constexpr size_t RecordHeader = PresentAt + 1;

    size_t used;
    size_t capacity;
    // In the room of the object itself rather than on the heap.
    bool inRoom;

    // A block of `capacity` record bytes holding a copy of `from`'s records.
    static EventFields* make(size_t capacity, const EventFields* from)
    {
        auto* fields = new (::operator new(sizeof(EventFields) + capacity)) EventFields{ 0, capacity, false };
        if (from) {
            std::memcpy(fields->records(), from->records(), from->used);
            fields->used = from->used;
        }
        return fields;
    }

    char* records() { return reinterpret_cast<char*>(this + 1); }
    const char* records() const { return reinterpret_cast<const char*>(this + 1); }

    // Where the name's present byte is, npos for a name not stored. A name
    // found past the first two moves to the front: the few an object raises
    // all the time (a creature's step events) are then found at once.
    size_t find(std::string_view name)
    {
        constexpr size_t FrontRecords = 2;
        char* at = records();
        size_t offset = 0;
        for (size_t index = 0; offset < used; ++index) {
            uint32_t size;
            std::memcpy(&size, at + offset, sizeof(size));
            const size_t text = offset + RecordHeader;
            if (size == name.size() && sameText(at + text, name.data(), size)) {
                if (index < FrontRecords)
                    return offset + PresentAt;
                std::rotate(at, at + offset, at + text + size);
                return PresentAt;
            }
            offset = text + size;
        }
        return std::string::npos;
    }

    // The caller made room for it.
    void append(std::string_view name, bool present)
    {
        char* at = records() + used;
        const auto size = static_cast<uint32_t>(name.size());
        std::memcpy(at, &size, sizeof(size));
        at[PresentAt] = present ? 1 : 0;
        std::memcpy(at + RecordHeader, name.data(), name.size());
        used += RecordHeader + name.size();
    }
};

void LuaObject::EventFieldsDeleter::operator()(EventFields* fields) const
{
    const bool inRoom = fields->inRoom;
    fields->~EventFields();
    if (!inRoom)
        ::operator delete(fields);
}

void LuaFieldsReleaser::install(LuaFieldsReleaser* releaser)
{
    g_fieldsReleaser.store(releaser, std::memory_order_release);
}

LuaFieldsReleaser* LuaFieldsReleaser::installed()
{
    return g_fieldsReleaser.load(std::memory_order_acquire);
}

LuaObject::~LuaObject()
{
    releaseLuaFieldsTable();
}

void LuaObject::setFieldsTableRef(int ref, uint32_t stateId)
{
    m_fieldsRef = ref;
    m_fieldsState = stateId;
}

void LuaObject::releaseLuaFieldsTable()
{
    if (m_fieldsRef == -1)
        return;
    const int ref = m_fieldsRef;
    m_fieldsRef = -1;
    if (ref < 0)
        return;
    if (LuaFieldsReleaser* releaser = LuaFieldsReleaser::installed())
        releaser->releaseFieldsTable(ref, m_fieldsState);
}

uint32_t LuaObject::eventFieldsGeneration()
{
    return g_eventFieldsGeneration.load(std::memory_order_relaxed);
}

void LuaObject::setEventField(std::string_view name, bool present)
{
    if (present)
        g_eventFieldsGeneration.store(g_eventFieldsGeneration.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    if (m_eventFields) {
        if (const size_t at = m_eventFields->find(name); at != std::string::npos) {
            m_eventFields->records()[at] = present ? 1 : 0;
            return;
        }
    }
    const size_t used = m_eventFields ? m_eventFields->used : 0;
    const size_t needed = used + EventFields::RecordHeader + name.size();
    if (!m_eventFields || needed > m_eventFields->capacity) {
        const size_t grown = m_eventFields ? m_eventFields->capacity * 2 : EventFields::FirstCapacity;
        EventFields* block = EventFields::make(std::max(grown, needed), m_eventFields.get());
        m_eventFields.reset(block);
    }
    m_eventFields->append(name, present);
}

void LuaObject::useEventFieldRoom(void* room, size_t size)
{
    if (m_eventFields || size <= sizeof(EventFields))
        return;
    m_eventFields.reset(new (room) EventFields{ 0, size - sizeof(EventFields), true });
}

void LuaObject::releaseEventFieldRoom(const void* room)
{
    if (static_cast<const void*>(m_eventFields.get()) == room)
        m_eventFields.reset();
}

std::optional<bool> LuaObject::getEventField(std::string_view name) const
{
    if (!m_eventFields)
        return std::nullopt;
    const size_t at = m_eventFields->find(name);
    if (at == std::string::npos)
        return std::nullopt;
    return m_eventFields->records()[at] != 0;
}

std::string LuaObject::getClassName() const
{
    return stdext::demangle_type(typeid(*this).name());
}
