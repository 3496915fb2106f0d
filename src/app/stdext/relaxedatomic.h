#pragma once

#include <atomic>

namespace stdext {

// A value one thread writes while others read it, with no ordering needed
// beyond the value itself; copies and assignments carry the value, so the
// owning class stays copyable.
template<typename T>
class relaxed_atomic
{
public:
    relaxed_atomic() = default;
    relaxed_atomic(T value) : m_value(value) {}
    relaxed_atomic(const relaxed_atomic& other) : m_value(other.load()) {}
    relaxed_atomic& operator=(const relaxed_atomic& other)
    {
        store(other.load());
        return *this;
    }
    relaxed_atomic& operator=(T value)
    {
        store(value);
        return *this;
    }

    T load() const { return m_value.load(std::memory_order_relaxed); }
    void store(T value) { m_value.store(value, std::memory_order_relaxed); }
    operator T() const { return load(); }

private:
    std::atomic<T> m_value{};
};

}
