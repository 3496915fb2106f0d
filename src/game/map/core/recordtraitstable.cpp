#include "game/map/core/recordtraitstable.h"

#include "game/map/core/tile.h"

#include <algorithm>

constinit RecordTraitsTable RecordTraitsTable::s_table;

void RecordTraitsTable::reset()
{
    m_entries.clear();
    m_unlisted = Tile::recordTraitsOf(nullptr, 0);
    m_edition = g_things.getEdition();
}

const RecordTraits& RecordTraitsTable::learn(uint16_t id)
{
    const ThingTypePtr* slot = g_things.findThingType(id, ThingCategoryItem);
    if (!slot)
        return m_unlisted;
    if (id >= m_entries.size()) {
        // Grown by doubling up to the list's length: the ids a map holds lie far apart.
        const size_t count = g_things.getThingTypeCount(ThingCategoryItem);
        m_entries.resize(std::min(count, std::max<size_t>(size_t{ id } + 1, m_entries.size() * 2)));
    }
    RecordTraits& entry = m_entries[id];
    entry = Tile::recordTraitsOf(slot->get(), id);
    return entry;
}
