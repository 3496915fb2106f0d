#pragma once

#include "app/util/color.h"
#include "app/util/rect.h"
#include "game/position.h"

// Pre-rendered map imagery; until it is built it is switched off and has no
// floor, so the minimap widget draws the minimap blocks.
class MapImagery
{
public:
    bool isEnabled() const { return false; }
    bool hasFloor(int /*floor*/) const { return false; }
    void draw(const Rect& /*screenRect*/, const Position& /*camera*/, float /*displayScale*/, const Color& /*color*/,
              float /*zoomScale*/)
    {
    }
    void clear() {}
};

extern MapImagery g_mapImagery;
