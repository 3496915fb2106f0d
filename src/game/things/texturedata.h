#pragma once

#include "app/util/point.h"
#include "app/util/rect.h"

#include <memory>
#include <vector>

class Texture;

// Where one cell of a phase atlas lies and where its visible pixels are.
struct TextureCell
{
    Rect opaqueRect;
    Rect cellRect;
    Point opaqueOffset;
};

// The atlas of one animation phase of a thing type; empty until built.
struct TextureData
{
    std::shared_ptr<Texture> texture;
    std::vector<TextureCell> cells;
};
