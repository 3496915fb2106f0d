#pragma once

#include "app/util/point.h"
#include "app/util/rect.h"
#include "game/things/types/textureslot.h"

#include <vector>

// Where one cell of a phase atlas lies and where its visible pixels are.
struct TextureCell
{
    Rect opaqueRect;
    Rect cellRect;
    Point opaqueOffset;
};

// The atlas of one animation phase of a thing type; empty until built.
// Draw threads read it while a worker builds it: the cells are written once,
// before the first texture is published, and never again.
struct TextureData
{
    TextureSlot texture;
    std::vector<TextureCell> cells;
};
