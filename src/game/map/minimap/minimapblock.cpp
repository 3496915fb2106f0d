#include "game/map/minimap/minimapblock.h"

bool MinimapBlock::setTile(int index, const MinimapTile& tile)
{
    const bool recolored = m_tiles[index].color != tile.color;
    m_tiles[index] = tile;
    return recolored;
}

void MinimapBlock::rebuild()
{
    auto image = std::make_shared<Image>(Size(Side, Side));
    uint8_t* pixel = image->getPixelData();
    bool coloured = false;
    for (const MinimapTile& tile : m_tiles) {
        const uint8_t c = tile.color;
        if (c >= 1 && c <= 215) {
            pixel[0] = static_cast<uint8_t>((c / 36) * 51);
            pixel[1] = static_cast<uint8_t>(((c / 6) % 6) * 51);
            pixel[2] = static_cast<uint8_t>((c % 6) * 51);
            pixel[3] = 255;
        } else {
            // 0 and 216..254 are transparent black, 255 no colour: both leave alpha 0.
            pixel[0] = pixel[1] = pixel[2] = pixel[3] = 0;
        }
        coloured = coloured || c != 255;
        pixel += 4;
    }
    image->setTransparentPixel(true);
    m_image = image;
    m_texture = coloured ? std::make_shared<Texture>(image, true) : nullptr;
    m_needsRebuild = false;
}
