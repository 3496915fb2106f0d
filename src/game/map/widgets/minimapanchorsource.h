#pragma once

#include "app/util/rect.h"
#include "game/base/position.h"

// What a position anchor reads of the minimap widget that owns its layout:
// where the minimap draws, the tile at its centre and its pixels per tile.
class MinimapAnchorSource
{
public:
    virtual Rect getMinimapPaddingRect() const = 0;
    virtual Position getMinimapCamera() const = 0;
    virtual float getMinimapScale() const = 0;

protected:
    ~MinimapAnchorSource() = default;
};
