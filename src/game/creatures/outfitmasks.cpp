#include "game/creatures/outfitmasks.h"

#include "game/things/types/thingtype.h"
#include "graphics/drawpool/drawpoolmanager.h"
#include "graphics/painter/painter.h"

namespace {

// Mask layers of a creature type, with the channel each one colours.
enum MaskLayer
{
    BodyMask = 1,
    LegsMask = 2,
    FeetMask = 3,
    HeadMask = 4
};

} // namespace

void drawOutfitMasks(ThingType& type, const Point& dest, int xPattern, int yPattern, int zPattern, int phase,
                     const OutfitMaskColors& colors)
{
    DrawPool* pool = g_drawPool.isValid() ? g_drawPool.getCurrentPool() : nullptr;
    if (pool)
        pool->setCompositionMode(Painter::CompositionMode_Multiply);
    type.draw(dest, HeadMask, xPattern, yPattern, zPattern, phase, colors.head, true, nullptr);
    type.draw(dest, BodyMask, xPattern, yPattern, zPattern, phase, colors.body, true, nullptr);
    type.draw(dest, LegsMask, xPattern, yPattern, zPattern, phase, colors.legs, true, nullptr);
    type.draw(dest, FeetMask, xPattern, yPattern, zPattern, phase, colors.feet, true, nullptr);
    if (pool)
        pool->setCompositionMode(Painter::CompositionMode_Normal);
}
