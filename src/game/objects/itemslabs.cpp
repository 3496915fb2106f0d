#include "game/objects/itemslabs.h"

#include "app/stdext/threadlocal.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace {

struct FreeSlot
{
    FreeSlot* next;
};

// The slabs, and the slots of threads that ended or freed after their
// list was gone. Never destroyed: items may be freed during the exit.
struct Common
{
    std::mutex mutex;
    std::vector<void*> slabs;
    FreeSlot* free{ nullptr };
};

Common& common()
{
    static Common* const instance = new Common;
    return *instance;
}

void push(FreeSlot*& list, void* slot) noexcept
{
    auto* freed = static_cast<FreeSlot*>(slot);
    freed->next = list;
    list = freed;
}

// A thread's free slots, and the part of its newest slab not handed out yet.
class Store
{
public:
    Store() = default;
    ~Store()
    {
        if (!m_free && m_next == m_end)
            return;
        Common& shared = common();
        const std::lock_guard lock(shared.mutex);
        while (m_next != m_end) {
            m_end -= ItemSlabs::SlotSize;
            push(shared.free, m_end);
        }
        // In their order: the last given, the warmest, are taken first.
        if (m_free) {
            FreeSlot* last = m_free;
            while (last->next)
                last = last->next;
            last->next = shared.free;
            shared.free = m_free;
        }
    }
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    void* take()
    {
        if (m_free) {
            FreeSlot* slot = m_free;
            m_free = slot->next;
            return slot;
        }
        if (m_next == m_end)
            refill();
        if (m_free)
            return take();
        void* slot = m_next;
        m_next += ItemSlabs::SlotSize;
        return slot;
    }

    void give(void* slot) noexcept { push(m_free, slot); }

private:
    // Takes the common list when it has slots, else a new slab.
    [[gnu::noinline]] void refill()
    {
        Common& shared = common();
        const std::lock_guard lock(shared.mutex);
        if (shared.free) {
            m_free = shared.free;
            shared.free = nullptr;
            return;
        }
        constexpr size_t Bytes = ItemSlabs::SlotSize * ItemSlabs::SlotsPerSlab;
        void* slab = ::operator new(Bytes, std::align_val_t{ ItemSlabs::Line });
        shared.slabs.push_back(slab);
        m_next = static_cast<std::byte*>(slab);
        m_end = m_next + Bytes;
    }

    FreeSlot* m_free{ nullptr };
    std::byte* m_next{ nullptr };
    std::byte* m_end{ nullptr };
};

using Stores = stdext::ThreadLocal<Store>;

}

void* ItemSlabs::take()
{
    if (Store* store = Stores::get())
        return store->take();
    // The thread is ending: a slot from the common list or a new slab's.
    Common& shared = common();
    const std::lock_guard lock(shared.mutex);
    if (FreeSlot* slot = shared.free) {
        shared.free = slot->next;
        return slot;
    }
    constexpr size_t Bytes = SlotSize * SlotsPerSlab;
    auto* slab = static_cast<std::byte*>(::operator new(Bytes, std::align_val_t{ Line }));
    shared.slabs.push_back(slab);
    for (size_t i = SlotsPerSlab - 1; i > 0; --i)
        push(shared.free, slab + i * SlotSize);
    return slab;
}

void ItemSlabs::give(void* slot) noexcept
{
    if (Store* store = Stores::get()) {
        store->give(slot);
        return;
    }
    Common& shared = common();
    const std::lock_guard lock(shared.mutex);
    push(shared.free, slot);
}
