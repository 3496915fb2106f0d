#include "game/objects/itemspares.h"

#include "app/core/stats.h"
#include "app/stdext/threadlocal.h"
#include "game/objects/item.h"

#include <vector>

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

void ItemSpares::offer(ThingPtr& thing) noexcept
{
    if (thing.use_count() != 1 || !thing->isItem() || thing->hasScriptState() || !thing->isUndecorated())
        return;
    Spares* spares = localSpares();
    if (!spares || spares->size() >= Kept)
        return;
    spares->push_back(std::static_pointer_cast<Item>(std::move(thing)));
    g_stats.removeThing();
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
