#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

namespace dialect {

// Room for entries that are always written before they are read: growing
// copies the entries in use and clears nothing.
template<typename T>
class RawBuffer
{
    static_assert(std::is_trivially_copyable_v<T>);

public:
    RawBuffer() = default;
    RawBuffer(RawBuffer&& other) noexcept : m_data(std::move(other.m_data)), m_size(std::exchange(other.m_size, 0)) {}
    RawBuffer& operator=(RawBuffer&& other) noexcept
    {
        m_data = std::move(other.m_data);
        m_size = std::exchange(other.m_size, 0);
        return *this;
    }

    T* data() const { return m_data.get(); }
    size_t size() const { return m_size; }
    T& operator[](size_t index) const { return m_data[index]; }

    // Keeps the first `used` entries.
    void resize(size_t size, size_t used)
    {
        if (size == m_size)
            return;
        std::unique_ptr<T[]> data(new T[size]);
        if (used != 0)
            std::memcpy(data.get(), m_data.get(), used * sizeof(T));
        m_data = std::move(data);
        m_size = size;
    }

private:
    std::unique_ptr<T[]> m_data;
    size_t m_size = 0;
};

}
