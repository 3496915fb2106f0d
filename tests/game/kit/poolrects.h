#pragma once

#include "app/util/color.h"
#include "app/util/rect.h"
#include "graphics/textures/texture.h"

#include <vector>

class DrawPool;

namespace qentest {

// One rectangle a pool received, in recording order, with its state.
struct PoolRect
{
    Rect dest;
    Rect clip;
    TexturePtr texture;
    uint32_t textureId{ 0 };
    Color color;
    float opacity{ 1.0f };
};

// The rectangles of every draw order of the pool's current frame; geometry
// other than two-triangle rectangles is not split apart.
std::vector<PoolRect> poolRects(const DrawPool& pool);

} // namespace qentest
