#pragma once

// The largest heap in use above the start while a HeapPeak lives, sampled
// from the allocator's books. Sanitizer builds keep their own books, so
// there it reads 0. Benchmarks use it too.

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <thread>

class HeapPeak
{
public:
    HeapPeak() :
        m_base(inUse()), m_thread([this] {
            while (!m_stop.load()) {
                m_peak.store(std::max(m_peak.load(), inUse()));
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        })
    {
    }
    ~HeapPeak() { stop(); }

    HeapPeak(const HeapPeak&) = delete;
    HeapPeak& operator=(const HeapPeak&) = delete;

    size_t stop()
    {
        if (m_thread.joinable()) {
            m_stop.store(true);
            m_thread.join();
        }
        return m_peak.load() > m_base ? m_peak.load() - m_base : 0;
    }

private:
    static size_t inUse()
    {
        const struct mallinfo2 info = mallinfo2();
        return info.uordblks + info.hblkhd;
    }

    size_t m_base;
    std::atomic<size_t> m_peak{ 0 };
    std::atomic<bool> m_stop{ false };
    std::thread m_thread;
};
