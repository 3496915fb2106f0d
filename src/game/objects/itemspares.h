#pragma once

#include "game/base/declarations.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class Item;
using ItemPtr = std::shared_ptr<Item>;

// Items dropped from a tile that nothing else holds, kept whole on their
// thread for the next Item::create there. A map description drops and
// makes thousands at a time; a kept item skips the allocation, the
// constructors and destructors and the reference counts' locked steps.
// The thing counters count a kept item as destroyed until it is taken.
class ItemSpares
{
public:
    // A border row of the map, 8 floors of 18 squares of 3 items, fits.
    static constexpr size_t Kept = 512;

    // A thread's kept items.
    class Store;

    // Offers a run of things, a tile's stack, with one look-up of the
    // thread's store and one count for all it takes.
    class Offering
    {
    public:
        Offering() noexcept;
        ~Offering();
        Offering(const Offering&) = delete;
        Offering& operator=(const Offering&) = delete;

        // Takes the thing when it is an item that no one else holds and that
        // carries nothing a new item would not: no script state, decoration
        // or hiding. Leaves it as it was otherwise.
        void operator()(ThingPtr& thing) noexcept;

    private:
        Store* m_store;
        uint32_t m_taken{ 0 };
    };

    // A kept item as it was dropped, or null; the caller makes it new.
    static ItemPtr take() noexcept;
};
