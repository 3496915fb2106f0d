#pragma once

#include <cstdint>

namespace Kvc {

// How a map view chooses the floors above its camera. Scripts pass and read
// it as a 32-bit number.
enum FloorViewMode : int32_t
{
    Normal = 0,
    Fade = 1,
    Locked = 2,
    Always = 3,
    AlwaysWithTransparency = 4
};

enum AntialiasingMode : uint8_t
{
    AntialiasingNone = 0,
    AntialiasingEnabled = 1,
    AntialiasingSmoothRetro = 2
};

} // namespace Kvc
