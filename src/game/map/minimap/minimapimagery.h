#pragma once

#include "app/util/color.h"
#include "app/util/rect.h"
#include "game/session/installedservice.h"
#include "game/base/position.h"

// What the minimap widget and the client's shut-down reach of the map
// imagery, which lies above the map; off until the program installs it.
class MinimapImagery
{
public:
    virtual ~MinimapImagery() = default;
    virtual bool isEnabled() const { return false; }
    virtual bool hasFloor(int /*floor*/) const { return false; }
    virtual void draw(const Rect& /*screenRect*/, const Position& /*camera*/, float /*displayScale*/, const Color& /*color*/,
                      float /*zoomScale*/)
    {
    }
    virtual void terminate() {}
};

extern InstalledService<MinimapImagery> g_minimapImagery;
