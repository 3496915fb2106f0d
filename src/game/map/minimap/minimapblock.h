#pragma once

#include "graphics/textures/image.h"
#include "graphics/textures/texture.h"

#include <array>
#include <cstdint>
#include <memory>

enum MinimapTileFlags : uint8_t
{
    MinimapSeen = 1,
    MinimapNotPathable = 2,
    MinimapNotWalkable = 4,
    MinimapStatic = 16
};

// Three bytes, in this order in memory and in the ".kvmm" file.
struct MinimapTile
{
    uint8_t flags{ 0 };
    uint8_t color{ 255 };
    uint8_t speed{ 10 };

    bool hasFlag(uint8_t flag) const { return flags & flag; }
    bool operator==(const MinimapTile&) const = default;
};
static_assert(sizeof(MinimapTile) == 3);

// 64 × 64 tiles of one floor with the picture drawn from them.
class MinimapBlock
{
public:
    static constexpr int Side = 64;
    static constexpr int TileCount = Side * Side;
    static constexpr size_t Bytes = TileCount * sizeof(MinimapTile);
    using Tiles = std::array<MinimapTile, TileCount>;

    // Of map coordinates, never negative: shifts and masks alone.
    static uint32_t keyOf(int x, int y) { return static_cast<uint32_t>(y) / Side * 1024 + static_cast<uint32_t>(x) / Side; }
    static int keyLeft(uint32_t key) { return static_cast<int>(key % 1024) * Side; }
    static int keyTop(uint32_t key) { return static_cast<int>(key / 1024) * Side; }
    static int indexOf(int x, int y) { return static_cast<int>(static_cast<uint32_t>(y) % Side * Side + static_cast<uint32_t>(x) % Side); }

    const MinimapTile& getTile(int index) const { return m_tiles[index]; }
    // The tile at an index of the block; true when its colour changed.
    bool setTile(int index, const MinimapTile& tile)
    {
        const bool recolored = m_tiles[index].color != tile.color;
        m_tiles[index] = tile;
        return recolored;
    }
    Tiles& tiles() { return m_tiles; }
    const Tiles& tiles() const { return m_tiles; }

    // The image (and, unless every tile is colourless, the texture) from the tiles.
    void rebuild();
    const TexturePtr& getTexture() const { return m_texture; }
    const ImagePtr& getImage() const { return m_image; }

    bool needsRebuild() const { return m_needsRebuild; }
    void setNeedsRebuild() { m_needsRebuild = true; }
    bool wasChanged() const { return m_wasChanged; }
    void setWasChanged() { m_wasChanged = true; }

private:
    Tiles m_tiles{};
    TexturePtr m_texture;
    ImagePtr m_image;
    bool m_needsRebuild{ true };
    bool m_wasChanged{ false };
};

using MinimapBlockPtr = std::shared_ptr<MinimapBlock>;
