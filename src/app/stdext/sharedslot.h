#pragma once

#include <atomic>
#include <memory>
#include <utility>

namespace stdext {

// A shared pointer that some threads read while another replaces it. A short
// spin lock guards the copy: it holds only a reference-count step, and the
// race detector follows it, which it does not for the standard library's
// atomic shared pointer.
template<typename T>
class shared_slot
{
public:
    shared_slot() = default;
    shared_slot(const shared_slot& other) : m_value(other.load()) {}
    shared_slot& operator=(const shared_slot& other)
    {
        store(other.load());
        return *this;
    }

    std::shared_ptr<T> load() const
    {
        lock();
        std::shared_ptr<T> value = m_value;
        unlock();
        return value;
    }

    // The value replaced goes after the lock is open.
    void store(std::shared_ptr<T> value)
    {
        lock();
        std::swap(m_value, value);
        unlock();
    }

private:
    void lock() const
    {
        while (m_locked.exchange(true, std::memory_order_acquire)) {
            while (m_locked.load(std::memory_order_relaxed)) {
            }
        }
    }
    void unlock() const { m_locked.store(false, std::memory_order_release); }

    mutable std::atomic<bool> m_locked{ false };
    std::shared_ptr<T> m_value;
};

}
