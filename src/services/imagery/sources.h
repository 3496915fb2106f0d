#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qen::mapimg {

// World tile coordinates a source answers for on each axis; anything else is empty.
constexpr int MaxTileCoordinate = 0x3FFFFF;

constexpr bool inTileRange(int x, int y)
{
    return x >= 0 && y >= 0 && x <= MaxTileCoordinate && y <= MaxTileCoordinate;
}

// Which item ids lie on a tile.
class StackSource
{
public:
    virtual ~StackSource() = default;
    // The number of items on the tile; out points at them (bottom first) until
    // the next call on this source.
    virtual int getStack(int x, int y, const uint16_t*& out) = 0;
    // How many tiles from x rightwards along the row surely hold nothing (0: unknown).
    virtual int isEmptyAt(int x, int y) = 0;
};

// What the painter needs of one item type.
struct ThingInfo
{
    int width{ 1 };
    int height{ 1 };
    int layers{ 1 };
    int patternX{ 1 };
    int patternY{ 1 };
    int patternZ{ 1 };
    int animationPhases{ 1 };
    int displacementX{ 0 };
    int displacementY{ 0 };
    int elevation{ 0 };
    std::vector<uint32_t> sprites;

    size_t spriteIndex(int w, int h, int layer, int px, int py, int pz, int phase) const;
};

// How an item type is drawn; null when it has nothing to draw.
class ThingSource
{
public:
    virtual ~ThingSource() = default;
    // The pointer stays valid as long as the source exists.
    virtual const ThingInfo* getThing(uint32_t id) = 0;
};

constexpr int SpriteSide = 32;
constexpr size_t SpriteBytes = SpriteSide * SpriteSide * 4;

// The pixels of a sprite: 32 x 32 RGBA, rows top to bottom.
class SpriteSource
{
public:
    virtual ~SpriteSource() = default;
    virtual bool getSprite(uint32_t id, uint8_t* out) = 0;
};

}
