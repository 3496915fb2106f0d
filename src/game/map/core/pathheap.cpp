#include "game/map/core/pathheap.h"

void PathHeap::push(uint32_t node, float estimate)
{
    m_entries.push_back({ node, estimate });
    rise(m_entries.size() - 1);
}

uint32_t PathHeap::pop()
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
    m_entries[hole] = last;
    rise(hole);
    return top;
}

void PathHeap::rise(size_t index)
{
    const Entry entry = m_entries[index];
    while (index > 0) {
        const size_t parent = (index - 1) / 2;
        if (!(m_entries[parent].estimate > entry.estimate))
            break;
        m_entries[index] = m_entries[parent];
        index = parent;
    }
    m_entries[index] = entry;
}
