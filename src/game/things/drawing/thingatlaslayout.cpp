#include "game/things/drawing/thingatlaslayout.h"

#include <cstdint>

namespace {

int64_t powerOfTwoFrom(int value)
{
    int64_t power = 1;
    while (power < value)
        power *= 2;
    return power;
}

}

ThingAtlasLayout::ThingAtlasLayout(const Size& tiles, size_t cells, int spriteSize)
    : m_cellTiles(tiles), m_tiles(spriteSize, spriteSize), m_spriteSize(spriteSize)
{
    const int64_t w2 = powerOfTwoFrom(tiles.width);
    const int64_t h2 = powerOfTwoFrom(tiles.height);
    const auto needed = static_cast<uint64_t>(w2 * h2) * cells;
    uint64_t bestArea = 0;
    int64_t bestSum = 0;
    for (int64_t a = w2; a <= spriteSize; a *= 2) {
        for (int64_t b = h2; b <= spriteSize; b *= 2) {
            const auto area = static_cast<uint64_t>(a * b);
            if (area < needed)
                continue;
            if (bestArea == 0 || area < bestArea || (area == bestArea && a + b < bestSum)) {
                bestArea = area;
                bestSum = a + b;
                m_tiles = Size(static_cast<int>(a), static_cast<int>(b));
            }
        }
    }
}

Point ThingAtlasLayout::cellOrigin(size_t cell) const
{
    const size_t perRow = static_cast<size_t>(m_tiles.width / m_cellTiles.width);
    const int column = static_cast<int>(cell % perRow);
    const int64_t row = static_cast<int64_t>(cell / perRow);
    // Rows past the atlas stay outside it, far enough never to wrap.
    const int64_t top = row * m_cellTiles.height * m_spriteSize;
    return { column * m_cellTiles.width * m_spriteSize, top > INT32_MAX / 2 ? INT32_MAX / 2 : static_cast<int>(top) };
}
