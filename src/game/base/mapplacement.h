#pragma once

#include "app/util/point.h"
#include "app/util/rect.h"
#include "game/base/position.h"

#include <cstdint>

// Tile counts around a centre position.
struct AwareRange
{
    uint8_t left{ 0 };
    uint8_t top{ 0 };
    uint8_t right{ 0 };
    uint8_t bottom{ 0 };
};

// What a map view hands to everything it draws in one frame.
struct MapPlacement
{
    Rect rect;
    Rect srcRect;
    Point drawOffset;
    float horizontalStretchFactor{ 1.0f };
    float verticalStretchFactor{ 1.0f };
    float scaleFactor{ 1.0f };
    Position camera;
    AwareRange awareRange;
};

namespace DrawFlag {
inline constexpr int Things = 1;
inline constexpr int Light = 2;
inline constexpr int HealthBars = 4;
inline constexpr int Names = 8;
inline constexpr int ManaBar = 16;
inline constexpr int Harmony = 32;
}
