#pragma once

#include <atomic>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace stdext {

// One turn of a busy wait: kind to the other hyper-thread where the CPU
// offers it, a yield elsewhere.
inline void cpu_relax()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

// A lock held for a few instructions; const members may take it.
class spin_lock
{
public:
    void lock() const
    {
        while (m_busy.exchange(true, std::memory_order_acquire)) {
            while (m_busy.load(std::memory_order_relaxed))
                cpu_relax();
        }
    }
    void unlock() const { m_busy.store(false, std::memory_order_release); }

private:
    mutable std::atomic<bool> m_busy{ false };
};

}
