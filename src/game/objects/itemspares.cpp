#include "game/objects/itemspares.h"

#include "app/core/stats.h"
#include "app/stdext/threadlocal.h"
#include "game/objects/item.h"

#include <array>

// A fixed stack: keeping and taking are a store and a count.
class ItemSpares::Store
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

namespace {

using Stores = stdext::ThreadLocal<ItemSpares::Store>;

}

// Null once the thread's store is gone at its exit.
ItemSpares::Offering::Offering() noexcept : m_store(Stores::get()) {}

ItemSpares::Offering::~Offering()
{
    if (m_taken > 0)
        g_stats.removeThings(m_taken);
}

void ItemSpares::Offering::operator()(ThingPtr& thing) noexcept
{
    if (!m_store || m_store->full() || thing.use_count() != 1 || !thing->isItemKind() || thing->hasScriptState() ||
        !thing->isUndecorated())
        return;
    m_store->keep(thing);
    ++m_taken;
}

ItemPtr ItemSpares::take() noexcept
{
    Store* store = Stores::find();
    if (!store || store->empty())
        return nullptr;
    g_stats.addThing();
    return store->take();
}
