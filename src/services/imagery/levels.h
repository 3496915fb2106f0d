#pragma once

#include <cstdint>

namespace qen::mapimg {

// Every picture is this many pixels square, whatever its level.
constexpr int PictureSide = 256;
constexpr int LevelCount = 8;

struct LevelParams
{
    int pixelsPerTile{ 32 };
    int halvings{ 0 };
    int tilesPerSide{ 8 };
};

// Levels below 0 count as 0, above 7 as 7.
LevelParams levelParams(int level);
// The level that paints at least as many pixels per tile as the screen
// shows, or -1 below one pixel per tile.
int levelForScale(double scale);

// z << 40 | level << 32 | px << 16 | py.
constexpr uint64_t pictureKey(int z, int level, int px, int py)
{
    return static_cast<uint64_t>(z) << 40 | static_cast<uint64_t>(level & 0xFF) << 32 |
           static_cast<uint64_t>(px & 0xFFFF) << 16 | static_cast<uint64_t>(py & 0xFFFF);
}
constexpr int keyFloor(uint64_t key) { return static_cast<int>(key >> 40); }
constexpr int keyLevel(uint64_t key) { return static_cast<int>(key >> 32 & 0xFF); }
constexpr int keyColumn(uint64_t key) { return static_cast<int>(key >> 16 & 0xFFFF); }
constexpr int keyRow(uint64_t key) { return static_cast<int>(key & 0xFFFF); }

}
