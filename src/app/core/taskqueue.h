#pragma once

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

// A first-in first-out queue of tasks over a ring that only grows, so a
// queue that fills and drains every frame stops allocating once it has
// held its largest burst (a deque frees and takes a node every few tasks).
class TaskQueue
{
public:
    bool empty() const { return m_size == 0; }
    size_t size() const { return m_size; }

    void push_back(std::function<void()> task)
    {
        if (m_size == m_ring.size())
            grow();
        m_ring[(m_head + m_size) % m_ring.size()] = std::move(task);
        ++m_size;
    }

    std::function<void()> take_front()
    {
        std::function<void()> task = std::move(m_ring[m_head]);
        m_ring[m_head] = nullptr;
        m_head = (m_head + 1) % m_ring.size();
        --m_size;
        return task;
    }

private:
    void grow()
    {
        std::vector<std::function<void()>> ring(m_ring.empty() ? 16 : m_ring.size() * 2);
        for (size_t i = 0; i < m_size; ++i)
            ring[i] = std::move(m_ring[(m_head + i) % m_ring.size()]);
        m_ring = std::move(ring);
        m_head = 0;
    }

    std::vector<std::function<void()>> m_ring;
    size_t m_head{ 0 };
    size_t m_size{ 0 };
};
