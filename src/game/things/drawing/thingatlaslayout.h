#pragma once

#include "app/util/point.h"
#include "app/util/size.h"

#include <cstddef>

// Where the cells of one phase atlas lie: the atlas size in tiles, a power
// of two per side and at most the sprite size in tiles, and the cells row
// by row from the top-left.
class ThingAtlasLayout
{
public:
    // The smallest atlas that holds `cells` cells of `tiles` (each side
    // 1 to spriteSize); the squarer one on equal area; spriteSize tiles a
    // side when none does.
    ThingAtlasLayout(const Size& tiles, size_t cells, int spriteSize);

    const Size& getTiles() const { return m_tiles; }
    Size getPixelSize() const { return m_tiles * m_spriteSize; }
    Point cellOrigin(size_t cell) const;

private:
    Size m_cellTiles;
    Size m_tiles;
    int m_spriteSize;
};
