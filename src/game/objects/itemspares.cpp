#include "game/objects/itemspares.h"

#include "app/core/stats.h"
#include "game/objects/item.h"

#include <vector>

namespace {

using Spares = std::vector<ItemPtr>;

class SpareStore
{
public:
    explicit SpareStore(bool& gone) : m_gone(gone) { items.reserve(ItemSpares::Kept); }
    ~SpareStore();
    SpareStore(const SpareStore&) = delete;
    SpareStore& operator=(const SpareStore&) = delete;

    Spares items;

private:
    bool& m_gone;
};

// Plain thread data, so the common call skips the guard of the store's
// construction; null once the store is gone at the thread's exit.
constinit thread_local Spares* t_spares = nullptr;

SpareStore::~SpareStore()
{
    m_gone = true;
    t_spares = nullptr;
    // Each is counted destroyed once more on its way out.
    for (size_t i = 0; i < items.size(); ++i)
        g_stats.addThing();
}

[[gnu::noinline]] Spares* makeSpares()
{
    thread_local bool gone = false;
    if (gone)
        return nullptr;
    thread_local SpareStore store(gone);
    t_spares = &store.items;
    return t_spares;
}

Spares* localSpares()
{
    return t_spares ? t_spares : makeSpares();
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
    Spares* spares = t_spares;
    if (!spares || spares->empty())
        return nullptr;
    ItemPtr item = std::move(spares->back());
    spares->pop_back();
    g_stats.addThing();
    return item;
}
