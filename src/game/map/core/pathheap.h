#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The open list of a route search: a binary heap of (node, estimate),
// smallest estimate first. Ties are broken as the searches expect: a pop
// moves the hole towards the right child when both children are equal, and
// an entry rises only past a strictly greater parent. A node improved later
// is pushed again rather than moved. Inline: it is the searches' inner loop.
class PathHeap
{
public:
    struct Entry
    {
        uint32_t node;
        float estimate;
    };

    bool empty() const { return m_entries.empty(); }
    void clear() { m_entries.clear(); }
    // Forced inline: as a call it costs the searches a tenth of their time.
    [[gnu::always_inline]] void push(uint32_t node, float estimate)
    {
        // The entry rises from registers: read back from the vector, its
        // two halves just stored would stall the load.
        const Entry entry{ node, estimate };
        m_entries.push_back(entry);
        rise(m_entries.size() - 1, entry);
    }
    // Undefined on an empty heap.
    uint32_t pop()
    {
        const uint32_t top = m_entries.front().node;
        const Entry last = m_entries.back();
        m_entries.pop_back();
        const size_t count = m_entries.size();
        if (count == 0)
            return top;
        size_t hole = 0;
        for (;;) {
            const size_t left = 2 * hole + 1;
            if (left >= count)
                break;
            const size_t right = left + 1;
            const size_t child = right < count && m_entries[right].estimate <= m_entries[left].estimate ? right : left;
            m_entries[hole] = m_entries[child];
            hole = child;
        }
        rise(hole, last);
        return top;
    }

private:
    // Places entry at index or above it.
    void rise(size_t index, Entry entry)
    {
        while (index > 0) {
            const size_t parent = (index - 1) / 2;
            if (!(m_entries[parent].estimate > entry.estimate))
                break;
            m_entries[index] = m_entries[parent];
            index = parent;
        }
        m_entries[index] = entry;
    }

    std::vector<Entry> m_entries;
};
