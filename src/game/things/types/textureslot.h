#pragma once

#include "app/stdext/sharedslot.h"

#include <atomic>
#include <memory>
#include <utility>

class Texture;

// A phase's atlas, read by draw threads while a builder or the idle release
// replaces it. peek() reads the pointer without a reference-count step, for
// asking whether there is one; whoever uses the texture holds it by load(),
// or, for a draw, by use(), which keeps the slot's lock for the call.
class TextureSlot
{
public:
    TextureSlot() = default;
    TextureSlot(const TextureSlot& other) { store(other.load()); }
    TextureSlot& operator=(const TextureSlot& other)
    {
        if (this != &other)
            store(other.load());
        return *this;
    }

    std::shared_ptr<Texture> load() const { return m_owner.load(); }
    Texture* peek() const { return m_peeked.load(std::memory_order_acquire); }
    template<typename F>
    decltype(auto) use(F&& f) const
    {
        return m_owner.use(std::forward<F>(f));
    }

    void store(std::shared_ptr<Texture> value)
    {
        Texture* next = value.get();
        // No peek finds the old texture once the owner may let it go.
        m_peeked.store(nullptr, std::memory_order_release);
        m_owner.store(std::move(value));
        if (next)
            m_peeked.store(next, std::memory_order_release);
    }

private:
    stdext::shared_slot<Texture> m_owner;
    std::atomic<Texture*> m_peeked{ nullptr };
};
