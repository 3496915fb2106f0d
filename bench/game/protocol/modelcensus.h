#pragma once

#include "game/objects/container.h"
#include "game/session/game.h"
#include "game/map/core/map.h"
#include "game/map/core/tile.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

namespace protocolbench {

// The game objects and texts the model holds: the map's tiles and the things
// on them, the map's texts, the open containers and their items. Holding
// them keeps their addresses from being reused, so the objects a message
// made are those of a later census that this one lacks.
class ModelCensus
{
public:
    ModelCensus()
    {
        for (const TilePtr& tile : g_map.getTiles(-1)) {
            add(tile);
            for (const ThingPtr& thing : tile->getThings())
                add(thing);
        }
        for (const auto& text : g_map.getStaticTexts())
            add(text);
        for (const auto& text : g_map.getAnimatedTexts())
            add(text);
        for (const auto& [id, container] : g_game.getContainers()) {
            add(container);
            for (const ItemPtr& item : container->getItems())
                add(item);
        }
        std::sort(m_addresses.begin(), m_addresses.end());
    }

    // The objects here that the earlier census did not hold.
    size_t madeSince(const ModelCensus& earlier) const
    {
        size_t made = 0;
        for (const void* address : m_addresses)
            made += std::binary_search(earlier.m_addresses.begin(), earlier.m_addresses.end(), address) ? 0 : 1;
        return made;
    }

private:
    template<typename T>
    void add(const std::shared_ptr<T>& object)
    {
        if (!object)
            return;
        m_held.push_back(object);
        m_addresses.push_back(object.get());
    }

    std::vector<std::shared_ptr<const void>> m_held;
    std::vector<const void*> m_addresses;
};

}
