#pragma once

#include "game/map/core/recordtraits.h"
#include "game/things/types/thingtypemanager.h"

#include <cstdint>
#include <span>
#include <vector>

// The record traits of the item types met so far, by id, each worked out
// on first use: a map holds few kinds of item, each of them read thousands
// of times. Dropped whenever the types change. Processing thread only: a
// draw pass neither reads nor fills it.
class RecordTraitsTable
{
public:
    // The table as the types stand now.
    static RecordTraitsTable& current()
    {
        if (s_table.m_edition != g_things.getEdition()) [[unlikely]]
            s_table.reset();
        return s_table;
    }

    // The types' edition the entries follow.
    uint32_t getEdition() const { return m_edition; }
    // Ids past the lists give those of no type. Valid until the next learn.
    const RecordTraits& of(uint16_t id)
    {
        if (id < m_entries.size() && (m_entries[id].traits & RecordTraits::Known) != 0) [[likely]]
            return m_entries[id];
        return learn(id);
    }
    // The entries as they stand, by id, for a pass over many records: one
    // not yet known, or past them, comes from learn(), after which the
    // span is to be taken again.
    std::span<const RecordTraits> entries() const { return m_entries; }
    const RecordTraits& learn(uint16_t id);
    // of() for a pass that holds the entries: takes them again after a learn.
    const RecordTraits& of(uint16_t id, std::span<const RecordTraits>& known)
    {
        if (id < known.size() && (known[id].traits & RecordTraits::Known) != 0) [[likely]]
            return known[id];
        const RecordTraits& learnt = learn(id);
        known = m_entries;
        return learnt;
    }

private:
    constexpr RecordTraitsTable() = default;
    void reset();

    static constinit RecordTraitsTable s_table;

    std::vector<RecordTraits> m_entries;
    RecordTraits m_unlisted;
    // None the types give before the first reset.
    uint32_t m_edition{ 0 };
};
