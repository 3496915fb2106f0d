#include "services/imagery/mapimagerysprites.h"

#include "game/things/sprites/spritemanager.h"
#include "graphics/textures/image.h"
#include "resources/filestream.h"

#include <algorithm>

MapImagery::Sprites::Sprites(std::shared_ptr<FileStream> stream) : m_stream(std::move(stream)) {}

MapImagery::Sprites::~Sprites() = default;

bool MapImagery::Sprites::getSprite(uint32_t id, uint8_t* out)
{
    // The stream has one position: reads take turns.
    const std::lock_guard lock(m_mutex);
    const ImagePtr image =
        g_sprites.isCwm() ? g_sprites.getSpriteImageFromCwm(id, m_stream) : g_sprites.getSpriteImageFromSpr(id, m_stream);
    if (!image || image->getSize() != Size(qen::mapimg::SpriteSide, qen::mapimg::SpriteSide) || image->getBpp() != 4 ||
        image->getPixels().size() != qen::mapimg::SpriteBytes)
        return false;
    std::copy_n(image->getPixels().data(), qen::mapimg::SpriteBytes, out);
    return true;
}
