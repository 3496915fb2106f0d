#include "game/objects/itemslabs.h"

#include "game/objects/item.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace {

bool onLine(const void* p)
{
    return reinterpret_cast<uintptr_t>(p) % ItemSlabs::Line == 0;
}

TEST(ItemSlabs, CarvesLineAlignedSlotsInOrderAndTakesTheLastGivenFirst)
{
    // A new thread: slots that earlier tests freed here come first in this
    // thread's list. Enough slots that at least one whole slab is carved.
    std::thread([] {
        std::vector<void*> slots;
        for (size_t i = 0; i < 8 * ItemSlabs::SlotsPerSlab; ++i)
            slots.push_back(ItemSlabs::take());
        size_t run = 0;
        size_t longest = 0;
        for (size_t i = 0; i < slots.size(); ++i) {
            EXPECT_TRUE(onLine(slots[i])) << i;
            const bool next = i > 0 && static_cast<std::byte*>(slots[i]) == static_cast<std::byte*>(slots[i - 1]) + ItemSlabs::SlotSize;
            run = next ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        EXPECT_GE(longest, ItemSlabs::SlotsPerSlab - 1);
        EXPECT_EQ(std::set<void*>(slots.begin(), slots.end()).size(), slots.size());

        ItemSlabs::give(slots[5]);
        ItemSlabs::give(slots[9]);
        EXPECT_EQ(ItemSlabs::take(), slots[9]);
        EXPECT_EQ(ItemSlabs::take(), slots[5]);
        for (void* slot : slots)
            ItemSlabs::give(slot);
    }).join();
}

TEST(ItemSlabs, SlotsOfAnEndedThreadServeAnotherThread)
{
    std::vector<void*> left;
    std::thread([&left] {
        for (int i = 0; i < 4; ++i)
            left.push_back(ItemSlabs::take());
        // Given back here: they wait in the thread's list until it ends.
        for (void* slot : left)
            ItemSlabs::give(slot);
    }).join();

    // A thread with nothing of its own takes the ended thread's slots before a new slab.
    std::set<void*> taken;
    std::thread([&taken] {
        for (size_t i = 0; i < ItemSlabs::SlotsPerSlab; ++i)
            taken.insert(ItemSlabs::take());
        for (void* slot : taken)
            ItemSlabs::give(slot);
    }).join();
    for (void* slot : left)
        EXPECT_TRUE(taken.count(slot) == 1);
}

TEST(ItemSlabs, AnItemWithItsCountsFillsOneSlot)
{
    static_assert(ItemSlabs::fits<Item>());
    struct Large
    {
        std::byte bytes[ItemSlabs::SlotSize + 1]{};
    };
    static_assert(!ItemSlabs::fits<Large>());
    // The counts come first in the slot, the item after them up to its end:
    // an item grown past the slot goes to the heap, where few lie so.
    for (int i = 0; i < 4; ++i) {
        const ItemPtr item = Item::create(0);
        EXPECT_LE(reinterpret_cast<uintptr_t>(item.get()) % ItemSlabs::Line + sizeof(Item), ItemSlabs::SlotSize) << i;
    }
}

}
