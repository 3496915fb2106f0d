#pragma once

#include "app/core/stats.h"
#include "app/stdext/threadlocal.h"
#include "game/base/declarations.h"
#include "game/objects/item.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

// Items dropped from a tile that nothing else holds, kept whole on their
// thread for the next Item::create there. A map description drops and
// makes thousands at a time; a kept item skips the allocation, the
// constructors and destructors and the reference counts' locked steps.
// The thing counters count a kept item as destroyed until it is taken.
// Inline: a description keeps and takes each of its items.
class ItemSpares
{
public:
    // A border row of the map, 8 floors of 18 squares of 3 items, fits.
    static constexpr size_t Kept = 512;

    // A thread's kept items, a fixed stack: keeping and taking are a store
    // and a count.
    class Store
    {
    public:
        Store() = default;
        ~Store()
        {
            // Each is counted destroyed once more on its way out.
            for (size_t i = 0; i < m_count; ++i)
                g_stats.addThing();
        }
        Store(const Store&) = delete;
        Store& operator=(const Store&) = delete;

        bool full() const { return m_count == Kept; }
        bool empty() const { return m_count == 0; }
        void keep(ThingPtr& thing) noexcept { m_items[m_count++] = std::static_pointer_cast<Item>(std::move(thing)); }
        ItemPtr take() noexcept { return std::move(m_items[--m_count]); }

    private:
        std::array<ItemPtr, Kept> m_items;
        size_t m_count{ 0 };
    };

    // Offers a run of things, a tile's stack, with one look-up of the
    // thread's store and one count for all it takes.
    class Offering
    {
    public:
        // Null once the thread's store is gone at its exit.
        Offering() noexcept : m_store(Stores::get()) {}
        ~Offering()
        {
            if (m_taken > 0)
                g_stats.removeThings(m_taken);
        }
        Offering(const Offering&) = delete;
        Offering& operator=(const Offering&) = delete;

        // Takes the thing when it is an item that no one else holds and that
        // carries nothing a new item would not: no script state, decoration
        // or hiding. Leaves it as it was otherwise.
        void operator()(ThingPtr& thing) noexcept
        {
            if (!m_store || m_store->full() || thing.use_count() != 1 || !thing->isItemKind() || thing->hasScriptState() ||
                !thing->isUndecorated())
                return;
            m_store->keep(thing);
            ++m_taken;
        }

    private:
        Store* m_store;
        uint32_t m_taken{ 0 };
    };

    // A kept item as it was dropped, or null; the caller makes it new.
    static ItemPtr take() noexcept
    {
        Store* store = Stores::find();
        if (!store || store->empty())
            return nullptr;
        g_stats.addThing();
        return store->take();
    }

private:
    using Stores = stdext::ThreadLocal<Store>;
};
