#include "game/map/core/thinglist.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace {

// Room past the inline slots starts at twice them.
constexpr size_t FirstHeapCapacity = ThingList::InlineCapacity * 2;

ThingPtr* allocateSlots(size_t count)
{
    return std::allocator<ThingPtr>().allocate(count);
}

void freeSlots(ThingPtr* slots, size_t count)
{
    std::allocator<ThingPtr>().deallocate(slots, count);
}

}

ThingList::ThingList() noexcept : m_data(m_inline.items) {}

ThingList::ThingList(const ThingList& other) : m_data(m_inline.items)
{
    copyFrom(other);
}

ThingList::ThingList(ThingList&& other) noexcept : m_data(m_inline.items)
{
    takeFrom(other);
}

ThingList& ThingList::operator=(const ThingList& other)
{
    if (this == &other)
        return *this;
    // Built aside first: a failed allocation leaves this list as it was.
    ThingList copy(other);
    return *this = std::move(copy);
}

ThingList& ThingList::operator=(ThingList&& other) noexcept
{
    if (this == &other)
        return *this;
    clear();
    release();
    takeFrom(other);
    return *this;
}

ThingList::~ThingList()
{
    clear();
    release();
}

ThingList::const_iterator ThingList::insert(const_iterator position, ThingPtr thing)
{
    const size_t index = static_cast<size_t>(position - m_data);
    if (m_size < m_capacity) {
        // Swapped down into place: swaps change no count and let go of nothing.
        std::construct_at(m_data + m_size, std::move(thing));
        for (ThingPtr* at = m_data + m_size; at != m_data + index; --at)
            at->swap(*(at - 1));
    } else {
        const size_t capacity = onHeap() ? size_t{ m_capacity } * 2 : FirstHeapCapacity;
        ThingPtr* const data = allocateSlots(capacity);
        // Moves of shared pointers cannot throw: nothing below fails.
        std::construct_at(data + index, std::move(thing));
        std::uninitialized_move(m_data, m_data + index, data);
        std::uninitialized_move(m_data + index, m_data + m_size, data + index + 1);
        std::destroy(m_data, m_data + m_size);
        release();
        m_data = data;
        m_capacity = static_cast<uint16_t>(capacity);
    }
    ++m_size;
    return m_data + index;
}

ThingList::const_iterator ThingList::erase(const_iterator position)
{
    const size_t index = static_cast<size_t>(position - m_data);
    // Swapped up to the end and let go of there, the list already short.
    for (ThingPtr* at = m_data + index; at + 1 != m_data + m_size; ++at)
        at->swap(*(at + 1));
    --m_size;
    std::destroy_at(m_data + m_size);
    return m_data + index;
}

ThingPtr ThingList::take(const_iterator position)
{
    const size_t index = static_cast<size_t>(position - m_data);
    ThingPtr taken = std::move(m_data[index]);
    erase(position);
    return taken;
}

void ThingList::clear() noexcept
{
    m_records = 0;
    // Counted down first: a thing's destructor never sees a freed slot.
    while (m_size > 0) {
        --m_size;
        std::destroy_at(m_data + m_size);
    }
}

void ThingList::release() noexcept
{
    if (!onHeap())
        return;
    freeSlots(m_data, m_capacity);
    m_data = m_inline.items;
    m_capacity = InlineCapacity;
}

void ThingList::takeFrom(ThingList& other) noexcept
{
    std::copy_n(other.m_inline.records, other.m_records, m_inline.records);
    m_records = std::exchange(other.m_records, 0);
    if (other.onHeap()) {
        m_data = other.m_data;
        m_size = other.m_size;
        m_capacity = other.m_capacity;
        other.m_data = other.m_inline.items;
        other.m_size = 0;
        other.m_capacity = InlineCapacity;
        return;
    }
    std::uninitialized_move(other.m_data, other.m_data + other.m_size, m_data);
    m_size = other.m_size;
    other.clear();
}

void ThingList::copyFrom(const ThingList& other)
{
    std::copy_n(other.m_inline.records, other.m_records, m_inline.records);
    m_records = other.m_records;
    if (other.m_size > InlineCapacity) {
        m_data = allocateSlots(other.m_size);
        m_capacity = static_cast<uint16_t>(other.m_size);
    }
    std::uninitialized_copy(other.m_data, other.m_data + other.m_size, m_data);
    m_size = other.m_size;
}
