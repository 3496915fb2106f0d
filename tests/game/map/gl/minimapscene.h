#pragma once

#include "game/map/minimap/minimap.h"

// The seen tiles of minimap_scene.png (tests/data/game/map/README.md).
inline void paintMinimapScene()
{
    const auto paint = [](int x, int y, uint8_t color) {
        const MinimapTileSource seen{ color, true, true, 100 };
        g_minimap.updateTile(Position(x, y, 7), &seen);
    };
    for (int x = 80; x <= 85; ++x)
        for (int y = 90; y <= 93; ++y)
            paint(x, y, 180);
    paint(100, 100, 5);
    paint(110, 100, 0);
    for (int x : { 68, 69 })
        for (int y = 69; y <= 140; ++y)
            paint(x, y, 30);
}
