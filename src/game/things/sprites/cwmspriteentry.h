#pragma once

#include <cstdint>
#include <string>

// Where one image file of a CWM sprite file lies in its data area.
struct CwmSpriteEntry
{
    std::string idText;
    uint32_t offset{ 0 };
    uint32_t size{ 0 };
    int32_t id{ 0 };
};
