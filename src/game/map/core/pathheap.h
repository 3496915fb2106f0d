#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The open list of a route search: a binary heap of (node, estimate),
// smallest estimate first. Ties are broken as the searches expect: a pop
// moves the hole towards the right child when both children are equal, and
// an entry rises only past a strictly greater parent. A node improved later
// is pushed again rather than moved.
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
    void push(uint32_t node, float estimate);
    // Undefined on an empty heap.
    uint32_t pop();

private:
    void rise(size_t index);

    std::vector<Entry> m_entries;
};
