#pragma once

#include <atomic>
#include <cstdint>

class Texture;

// A texture's copy inside a texture atlas layer. The atlas owns it; the
// texture keeps a pointer and drawing threads read `ready`.
struct AtlasRegion
{
    uint32_t textureId{ 0 };
    int16_t x{ 0 };
    int16_t y{ 0 };
    int8_t layer{ 0 };
    int16_t width{ 0 };
    int16_t height{ 0 };
    uint16_t transformIndex{ 0 };
    Texture* atlasTexture{ nullptr };
    std::atomic<bool> ready{ false };
    bool smooth{ false };
};
