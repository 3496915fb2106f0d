#include "game/map/map.h"

#include "game/item.h"
#include "game/map/tile.h"
#include "graphics/painter.h"

void Map::colorizeThing(const ThingPtr& thing, const Color& color)
{
    if (!thing)
        return;
    ThingPtr target = thing;
    if (thing->isCreature()) {
        const TilePtr tile = thing->getTile();
        target = tile ? tile->getTopThing() : nullptr;
    }
    if (!target || !target->isItem())
        return;
    Item& item = static_cast<Item&>(*target);
    if (item.getColor() == color)
        return;
    item.setColor(color);
}

void Map::removeThingColor(const ThingPtr& thing) { colorizeThing(thing, Color::white); }

void Map::beginGhostMode(float opacity)
{
    if (g_painter)
        g_painter->setOpacity(opacity);
}

void Map::endGhostMode()
{
    if (g_painter)
        g_painter->resetOpacity();
}
