#pragma once

#include "app/stdext/spinlock.h"

#include <memory>
#include <mutex>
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
        m_lock.lock();
        std::shared_ptr<T> value = m_value;
        m_lock.unlock();
        return value;
    }

    // Calls f with the value, null or not, under the lock: no reference-count
    // step, and no store lets the value go meanwhile. f is short and touches
    // no slot; what it keeps beyond the call it holds by its own reference.
    template<typename F>
    decltype(auto) use(F&& f) const
    {
        std::lock_guard<const spin_lock> guard(m_lock);
        return std::forward<F>(f)(m_value.get());
    }

    // The value replaced goes after the lock is open.
    void store(std::shared_ptr<T> value)
    {
        m_lock.lock();
        std::swap(m_value, value);
        m_lock.unlock();
    }

private:
    spin_lock m_lock;
    std::shared_ptr<T> m_value;
};

}
