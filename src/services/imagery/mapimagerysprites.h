#pragma once

#include "services/imagery/mapimagery.h"
#include "services/imagery/sources.h"

#include <cstdint>
#include <memory>
#include <mutex>

class FileStream;

// Sprite pixels read through a stream of its own on the loaded sprite file,
// so the sprite store's streams and positions stay untouched.
class MapImagery::Sprites : public qen::mapimg::SpriteSource
{
public:
    explicit Sprites(std::shared_ptr<FileStream> stream);
    ~Sprites() override;
    // Only 32 x 32 RGBA images fill the buffer; anything else leaves it as it was.
    bool getSprite(uint32_t id, uint8_t* out) override;

private:
    std::mutex m_mutex;
    std::shared_ptr<FileStream> m_stream;
};
