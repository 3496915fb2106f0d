#pragma once

#include <atomic>
#include <memory>
#include <utility>

class Texture;

// A texture pointer that draw threads read while a builder or the idle
// release replaces it. A short spin lock guards the copy: it holds only a
// reference-count step, and the race detector follows it, which it does not
// for the standard library's atomic shared pointer.
class TextureSlot
{
public:
    TextureSlot() = default;
    TextureSlot(const TextureSlot& other) : m_texture(other.load()) {}
    TextureSlot& operator=(const TextureSlot& other)
    {
        store(other.load());
        return *this;
    }

    std::shared_ptr<Texture> load() const
    {
        lock();
        std::shared_ptr<Texture> texture = m_texture;
        unlock();
        return texture;
    }

    // The texture replaced goes after the lock is open.
    void store(std::shared_ptr<Texture> texture)
    {
        lock();
        std::swap(m_texture, texture);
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
    std::shared_ptr<Texture> m_texture;
};
