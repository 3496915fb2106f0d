#include "game/kit/modeldigest.h"

#include "app/stdext/format.h"
#include "game/objects/container.h"
#include "game/creatures/creature.h"
#include "game/session/game.h"
#include "game/objects/item.h"
#include "game/creatures/localplayer.h"
#include "game/map/core/map.h"
#include "game/map/core/tile.h"

#include <algorithm>
#include <map>
#include <vector>

namespace qentest {

namespace {

std::string itemText(const ItemPtr& item)
{
    if (!item)
        return "-";
    return stdext::format("{}x{}t{}", item->getId(), item->getCountOrSubType(), item->getTier());
}

std::string thingText(const ThingPtr& thing)
{
    if (thing->isItem())
        return itemText(std::static_pointer_cast<Item>(thing));
    if (thing->isCreature()) {
        const auto creature = std::static_pointer_cast<Creature>(thing);
        return stdext::format("creature {} '{}' {}% dir {} look {} speed {} skull {} shield {}", creature->getId(), creature->getName(),
                              creature->getHealthPercent(), static_cast<int>(creature->getDirection()), creature->getOutfit().getId(),
                              creature->getSpeed(), creature->getSkull(), creature->getShield());
    }
    return stdext::format("thing {}", thing->getId());
}

std::string tilesText()
{
    std::vector<TilePtr> tiles = g_map.getTiles(-1);
    std::sort(tiles.begin(), tiles.end(), [](const TilePtr& a, const TilePtr& b) {
        const Position& p = a->getPosition();
        const Position& q = b->getPosition();
        return std::tie(p.z, p.y, p.x) < std::tie(q.z, q.y, q.x);
    });
    std::string text = stdext::format("{} tiles", tiles.size());
    for (const TilePtr& tile : tiles) {
        if (tile->getThings().empty())
            continue;
        text += "\n" + tile->getPosition().toString() + ":";
        for (const ThingPtr& thing : tile->getThings())
            text += " " + thingText(thing);
    }
    return text;
}

std::string containersText()
{
    // The game keeps them unordered.
    std::map<int, ContainerPtr> ordered(g_game.getContainers().begin(), g_game.getContainers().end());
    std::string text;
    for (const auto& [id, container] : ordered) {
        if (!container)
            continue;
        text += stdext::format("\ncontainer {} '{}' of {}:", id, container->getName(), itemText(container->getContainerItem()));
        for (const ItemPtr& item : container->getItems())
            text += " " + itemText(item);
    }
    return text;
}

std::string vipsText()
{
    std::map<uint32_t, Game::Vip> ordered(g_game.getVips().begin(), g_game.getVips().end());
    std::string text;
    for (const auto& [id, vip] : ordered)
        text += stdext::format("\nvip {} '{}' status {} icon {} '{}'", id, vip.name, vip.status, vip.iconId, vip.description);
    return text;
}

std::string playerText()
{
    const LocalPlayerPtr& player = g_game.getLocalPlayer();
    if (!player)
        return "\nno player";
    std::string text = stdext::format("\nplayer {} {} {}/{} {}/{} level {} capacity {} soul {} stamina {} states {}", player->getId(),
                                      player->getPosition().toString(), player->getHealth(), player->getMaxHealth(), player->getMana(),
                                      player->getMaxMana(), player->getLevel(), player->getFreeCapacity(), player->getSoul(),
                                      player->getStamina(), player->getStates());
    text += " inventory";
    for (int slot = 0; slot < LocalPlayer::InventorySlotCount; ++slot)
        text += " " + itemText(player->getInventoryItem(static_cast<Kvc::InventorySlot>(slot)));
    return text;
}

} // namespace

std::string modelDigest()
{
    return tilesText() + containersText() + vipsText() + playerText();
}

} // namespace qentest
