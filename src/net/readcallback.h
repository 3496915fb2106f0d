#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

// What a pending read calls with its bytes. A read is asked for every frame
// header and body, so a callable as small as a protocol's handle on itself
// is kept in place instead of on the heap; a larger one is still taken.
class ReadCallback
{
public:
    ReadCallback() = default;
    ReadCallback(std::nullptr_t) {}
    template<typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, ReadCallback> &&
                                                    !std::is_same_v<std::decay_t<F>, std::nullptr_t> &&
                                                    std::is_invocable_v<std::decay_t<F>&, uint8_t*, uint16_t>>>
    ReadCallback(F&& callable)
    {
        using T = std::decay_t<F>;
        if constexpr (fitsInPlace<T>()) {
            ::new (static_cast<void*>(m_storage)) T(std::forward<F>(callable));
            m_ops = &inPlaceOps<T>;
        } else {
            ::new (static_cast<void*>(m_storage)) T*(new T(std::forward<F>(callable)));
            m_ops = &heapOps<T>;
        }
    }
    ReadCallback(ReadCallback&& other) noexcept { take(other); }
    ReadCallback& operator=(ReadCallback&& other) noexcept
    {
        if (this != &other) {
            reset();
            take(other);
        }
        return *this;
    }
    ReadCallback& operator=(std::nullptr_t) noexcept
    {
        reset();
        return *this;
    }
    ReadCallback(const ReadCallback&) = delete;
    ReadCallback& operator=(const ReadCallback&) = delete;
    ~ReadCallback() { reset(); }

    explicit operator bool() const { return m_ops != nullptr; }
    void operator()(uint8_t* bytes, uint16_t size) const { m_ops->call(const_cast<unsigned char*>(m_storage), bytes, size); }

private:
    static constexpr size_t Capacity = 4 * sizeof(void*);

    struct Ops
    {
        void (*call)(void* storage, uint8_t* bytes, uint16_t size);
        // Moves the callable from one storage into the other, leaving none behind.
        void (*move)(void* from, void* to) noexcept;
        void (*destroy)(void* storage) noexcept;
    };

    template<typename T>
    static constexpr bool fitsInPlace()
    {
        return sizeof(T) <= Capacity && alignof(T) <= alignof(std::max_align_t) && std::is_nothrow_move_constructible_v<T>;
    }

    template<typename T>
    static constexpr Ops inPlaceOps = {
        [](void* storage, uint8_t* bytes, uint16_t size) { (*static_cast<T*>(storage))(bytes, size); },
        [](void* from, void* to) noexcept {
            ::new (to) T(std::move(*static_cast<T*>(from)));
            static_cast<T*>(from)->~T();
        },
        [](void* storage) noexcept { static_cast<T*>(storage)->~T(); },
    };
    template<typename T>
    static constexpr Ops heapOps = {
        [](void* storage, uint8_t* bytes, uint16_t size) { (**static_cast<T**>(storage))(bytes, size); },
        [](void* from, void* to) noexcept { ::new (to) T*(*static_cast<T**>(from)); },
        [](void* storage) noexcept { delete *static_cast<T**>(storage); },
    };

    void take(ReadCallback& other) noexcept
    {
        if (!other.m_ops)
            return;
        other.m_ops->move(other.m_storage, m_storage);
        m_ops = other.m_ops;
        other.m_ops = nullptr;
    }
    void reset() noexcept
    {
        if (!m_ops)
            return;
        const Ops* ops = std::exchange(m_ops, nullptr);
        ops->destroy(m_storage);
    }

    alignas(std::max_align_t) mutable unsigned char m_storage[Capacity];
    const Ops* m_ops{ nullptr };
};
