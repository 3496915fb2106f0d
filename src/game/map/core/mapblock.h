#pragma once

#include "game/base/declarations.h"
#include "game/base/position.h"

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
};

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
    std::vector<std::shared_ptr<Missile>> missiles;
    boost::unordered_flat_map<uint32_t, std::unique_ptr<MapBlock>> tileBlocks;
    // Sorted by square; kept by the tiles' reports while they sit in a slot.
    std::vector<CreatureTile> creatureTiles;
    uint32_t vacantCreatureTiles{ 0 };
    // The block the processing thread reached last: a description walks a
    // block's squares in a row. Forgotten whenever a block goes.
    uint32_t lastKey{ 0 };
    MapBlock* lastBlock{ nullptr };
};
