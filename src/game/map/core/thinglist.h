#pragma once

#include "game/base/declarations.h"
#include "game/objects/itemrecord.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <span>
#include <utility>

// A tile's things in stack order. The first few live inside the list, so
// the common tile (a ground, a border, an item, a creature) costs no
// allocation of its own; more move to the heap, doubling as they grow.
// Read through const iterators only; inserting or erasing invalidates
// them, and moving a list that fits inline moves its elements.
// A list without things may instead hold a few plain items as records, in
// the room the inline things would take: the iterators see none of them.
class ThingList
{
public:
    static constexpr size_t InlineCapacity = 4;
    static constexpr size_t RecordCapacity = InlineCapacity * sizeof(ThingPtr) / sizeof(ItemRecord);

    using value_type = ThingPtr;
    using const_iterator = const ThingPtr*;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    ThingList() noexcept;
    ThingList(const ThingList& other);
    ThingList(ThingList&& other) noexcept;
    ThingList& operator=(const ThingList& other);
    ThingList& operator=(ThingList&& other) noexcept;
    ~ThingList();

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    size_t capacity() const { return m_capacity; }

    const ThingPtr& operator[](size_t index) const { return m_data[index]; }
    const ThingPtr& front() const { return m_data[0]; }
    const ThingPtr& back() const { return m_data[m_size - 1]; }

    const_iterator begin() const { return m_data; }
    const_iterator end() const { return m_data + m_size; }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

    // Before `position`; the thing is taken by value, so it may be one of
    // the list's own. Returns where it now stands.
    const_iterator insert(const_iterator position, ThingPtr thing);
    void push_back(ThingPtr thing)
    {
        if (m_size == m_capacity) {
            insert(end(), std::move(thing));
            return;
        }
        std::construct_at(m_data + m_size, std::move(thing));
        ++m_size;
    }
    // Returns the element that followed the erased one.
    const_iterator erase(const_iterator position);
    // Erases the element and hands it back.
    ThingPtr take(const_iterator position);
    // Records only onto a list without things, at most RecordCapacity.
    std::span<const ItemRecord> records() const { return { m_inline.records, m_records }; }
    bool holdsRecords() const { return m_records != 0; }
    void pushRecord(const ItemRecord& record) { m_inline.records[m_records++] = record; }
    // The room for records of a list without things or records, and the
    // count of them written there that the list then holds.
    ItemRecord* recordRoom() { return m_inline.records; }
    void keepRecords(size_t count) { m_records = static_cast<uint16_t>(count); }
    void clearRecords() noexcept { m_records = 0; }

    // Keeps the heap room it has; drops the records.
    void clear() noexcept;
    // As clear(), offering each element first to `offer`, which may take it.
    template<typename Offer>
    void clear(Offer&& offer) noexcept
    {
        m_records = 0;
        while (m_size > 0) {
            --m_size;
            offer(m_data[m_size]);
            std::destroy_at(m_data + m_size);
        }
    }

private:
    union InlineSlots
    {
        InlineSlots() noexcept {}
        ~InlineSlots() {}
        ThingPtr items[InlineCapacity];
        // Only while the list holds no thing; on the heap or not, the
        // inline things are then gone.
        ItemRecord records[RecordCapacity];
    };

    bool onHeap() const { return m_data != m_inline.items; }
    // Frees the heap room, if any, after the elements are gone.
    void release() noexcept;
    // Takes over another list's elements; this one is empty and inline.
    void takeFrom(ThingList& other) noexcept;
    void copyFrom(const ThingList& other);

    ThingPtr* m_data;
    uint32_t m_size{ 0 };
    uint16_t m_capacity{ InlineCapacity };
    uint16_t m_records{ 0 };
    InlineSlots m_inline;
};
