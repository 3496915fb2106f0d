#include "game/objects/itemspares.h"

#include "app/core/stats.h"
#include "app/stdext/threadlocal.h"
#include "game/objects/item.h"

namespace {

using Spares = std::vector<ItemPtr>;

class SpareStore
{
public:
    SpareStore() { items.reserve(ItemSpares::Kept); }
    ~SpareStore()
    {
        // Each is counted destroyed once more on its way out.
        for (size_t i = 0; i < items.size(); ++i)
            g_stats.addThing();
    }
    SpareStore(const SpareStore&) = delete;
    SpareStore& operator=(const SpareStore&) = delete;

    Spares items;
};

// Null once the thread's store is gone at its exit.
Spares* localSpares()
{
    SpareStore* store = stdext::ThreadLocal<SpareStore>::get();
    return store ? &store->items : nullptr;
}

}

ItemSpares::Offering::Offering() noexcept : m_spares(localSpares()) {}

ItemSpares::Offering::~Offering()
{
    if (m_taken > 0)
        g_stats.removeThings(m_taken);
}

void ItemSpares::Offering::operator()(ThingPtr& thing) noexcept
{
    if (!m_spares || m_spares->size() >= Kept || thing.use_count() != 1 || !thing->isItemKind() || thing->hasScriptState() ||
        !thing->isUndecorated())
        return;
    m_spares->push_back(std::static_pointer_cast<Item>(std::move(thing)));
    ++m_taken;
}

ItemPtr ItemSpares::take() noexcept
{
    SpareStore* store = stdext::ThreadLocal<SpareStore>::find();
    Spares* spares = store ? &store->items : nullptr;
    if (!spares || spares->empty())
        return nullptr;
    ItemPtr item = std::move(spares->back());
    spares->pop_back();
    g_stats.addThing();
    return item;
}
