#include "game/map/minimap/minimapblock.h"

void MinimapBlock::rebuild()
{
    // The image and texture live as long as the block: a rebuild writes
    // over them, so a stale view costs no allocation a frame.
    if (!m_image) {
        m_image = std::make_shared<Image>(Size(Side, Side));
        m_image->setTransparentPixel(true);
    }
    uint8_t* pixel = m_image->getPixelData();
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
    if (!coloured)
        m_texture.reset();
    else if (m_texture)
        m_texture->queuePixels(*m_image);
    else
        // The first upload builds its mipmaps in the image it is given.
        m_texture = std::make_shared<Texture>(std::make_shared<Image>(*m_image), true);
    m_needsRebuild = false;
}
