#pragma once

#include "app/core/threadpool.h"

#include <atomic>
#include <future>

namespace qentest {

// Keeps every background worker busy until released, so a queued task
// waits behind them.
class BlockedPool
{
public:
    BlockedPool()
    {
        for (size_t i = 0; i < g_threadPool->getThreadCount(); ++i)
            g_threadPool->detach([gate = m_gate] { gate.wait(); });
    }
    ~BlockedPool() { release(); }
    BlockedPool(const BlockedPool&) = delete;
    BlockedPool& operator=(const BlockedPool&) = delete;

    void release()
    {
        if (!m_released.exchange(true))
            m_open.set_value();
        g_threadPool->wait();
    }

private:
    std::promise<void> m_open;
    std::shared_future<void> m_gate{ m_open.get_future().share() };
    std::atomic<bool> m_released{ false };
};

} // namespace qentest
