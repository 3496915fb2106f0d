#pragma once

#include <atomic>
#include <cstdint>

// A texture's place in a draw pool's texture atlas. The atlas owns it; a
// texture only reads it.
struct AtlasRegion
{
    uint16_t x{ 0 };
    uint16_t y{ 0 };
    std::atomic<uint8_t> enabled{ 0 };
};
