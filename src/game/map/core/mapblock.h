#pragma once

#include "game/base/declarations.h"
#include "game/base/position.h"
#include "game/map/core/pathsquares.h"

#include <boost/unordered/unordered_flat_map.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class Missile;

// 32 × 32 tile slots of one floor, rows north to south, each row west to east.
struct MapBlock
{
    static constexpr int Side = 32;

    // Of positions in the map, never negative: shifts and masks alone.
    static uint32_t keyOf(const Position& position)
    {
        return static_cast<uint32_t>(position.y) / Side * 2048u + static_cast<uint32_t>(position.x) / Side;
    }
    static size_t slotOf(const Position& position)
    {
        return static_cast<uint32_t>(position.y) % Side * Side + static_cast<uint32_t>(position.x) % Side;
    }

    std::array<TilePtr, Side * Side> tiles;
    // How many of the slots hold a tile.
    uint16_t tileCount{ 0 };
    // Whoever takes a tile out of a slot forgets its square here.
    PathSquares paths;
};
static_assert(PathSquares::Count == MapBlock::Side * MapBlock::Side);

// A tile of the floor whose stack holds a creature, keyed by y << 16 | x so
// that key order is the spectators' row order.
struct CreatureTile
{
    static uint32_t squareOf(int64_t x, int64_t y) { return static_cast<uint32_t>(y << 16 | x); }

    uint32_t square;
    // Its creatures left while it stayed in its slot: kept for the next
    // one to come (a creature steps back and forth), and looked past.
    bool vacant{ false };
    TilePtr tile;
};

// Blocks are held by pointer so that a tile slot keeps its address while
// the table grows.
struct MapFloor
{
    using BlockTable = boost::unordered_flat_map<uint32_t, std::unique_ptr<MapBlock>>;

    std::vector<std::shared_ptr<Missile>> missiles;
    // Sorted by square; kept by the tiles' reports while they sit in a slot.
    std::vector<CreatureTile> creatureTiles;
    uint32_t vacantCreatureTiles{ 0 };

    // Every lookup of a square asks this first: the blocks of the aware
    // area fall in distinct entries of the near table, which answers
    // without hashing, and a miss there is final unless two blocks share
    // the entry.
    MapBlock* findBlock(uint32_t key) const
    {
        const NearBlock& near = m_near[nearIndexOf(key)];
        if (near.key == key)
            return near.block;
        if (near.blocks < 2)
            return nullptr;
        const auto it = m_blocks.find(key);
        return it != m_blocks.end() ? it->second.get() : nullptr;
    }
    const BlockTable& blocks() const { return m_blocks; }
    MapBlock& addBlock(uint32_t key, std::unique_ptr<MapBlock> block);
    // Gives the block back; none when the key has no block.
    std::unique_ptr<MapBlock> takeBlock(uint32_t key);
    void clearBlocks();

private:
    // 16 × 16 blocks, 512 squares a side: more than the widest aware area.
    static constexpr uint32_t NearSide = 16;
    static constexpr uint32_t NoKey = 0xFFFFFFFFu;
    static size_t nearIndexOf(uint32_t key) { return (key / 2048 % NearSide) * NearSide + key % 2048 % NearSide; }

    struct NearBlock
    {
        MapBlock* block{ nullptr };
        // The one held here, NoKey when none is.
        uint32_t key{ NoKey };
        // How many blocks of the table fall on this entry.
        uint32_t blocks{ 0 };
    };

    BlockTable m_blocks;
    std::array<NearBlock, NearSide * NearSide> m_near{};
};
