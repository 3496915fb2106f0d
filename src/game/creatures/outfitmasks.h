#pragma once

#include "app/util/color.h"
#include "app/util/point.h"

class ThingType;

// The four colours of a creature type's mask layers.
struct OutfitMaskColors
{
    Color head;
    Color body;
    Color legs;
    Color feet;
};

// Multiplies the mask layers of one cell over what the base layer drew:
// head, body, legs, then feet.
void drawOutfitMasks(ThingType& type, const Point& dest, int xPattern, int yPattern, int zPattern, int phase,
                     const OutfitMaskColors& colors);
