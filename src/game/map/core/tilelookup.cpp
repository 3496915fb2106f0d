#include "game/map/core/tilelookup.h"

#include <atomic>

namespace {
TileLookup g_emptyLookup;
std::atomic<TileLookup*> g_lookup{ nullptr };
}

void setTileLookup(TileLookup* lookup)
{
    g_lookup.store(lookup, std::memory_order_release);
}

TileLookup& tileLookup()
{
    TileLookup* lookup = g_lookup.load(std::memory_order_acquire);
    return lookup ? *lookup : g_emptyLookup;
}
