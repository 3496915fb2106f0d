#include "game/map/core/map.h"

#include "game/objects/item.h"
#include "game/map/core/tile.h"
#include "graphics/painter/painter.h"

#include <cmath>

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
    // A NaN opacity would leave everything drawn after it undefined.
    if (g_painter && !std::isnan(opacity))
        g_painter->setOpacity(opacity);
}

void Map::endGhostMode()
{
    if (g_painter)
        g_painter->resetOpacity();
}
