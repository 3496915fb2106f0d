#pragma once

#include <atomic>
#include <cstdint>

// The thread that runs scripts while the processing loop runs. Whether one
// is recorded is a flag of its own, so every id (stdext::get_thread_id, full
// width) can be recorded; while none is, the thread checks are off.
class ScriptThread
{
public:
    void record(uint32_t threadId)
    {
        m_id.store(threadId, std::memory_order_relaxed);
        m_recorded.store(true, std::memory_order_release);
    }
    void clear() { m_recorded.store(false, std::memory_order_release); }

    bool isRecorded() const { return m_recorded.load(std::memory_order_acquire); }
    // A thread is recorded and the caller is another one.
    bool isOtherThread() const;
    uint32_t id() const { return m_id.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> m_recorded{ false };
    std::atomic<uint32_t> m_id{ 0 };
};

extern ScriptThread g_scriptThread;
