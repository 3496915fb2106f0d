#pragma once

#include "app/core/recyclingallocator.h"
#include "game/map/core/tile.h"

#include <cstddef>

// Room for the map's tiles (each with its reference counts), carved in order
// from large slabs in huge pages: the tiles of a view lie side by side in
// few pages, which a frame's draw walks after the renderer has emptied the
// address cache. Each block starts where the part of the tile a draw reads,
// from its base's effects to its walkers' count, falls on three cache lines.
// Blocks are kept for the process, and freed ones taken again first.
class TileSlabs
{
public:
    static constexpr size_t Line = 64;
    static constexpr size_t SlotSize = 5 * Line;
    // Where a block starts in its line: the reference counts (16 bytes)
    // come first, then the tile, whose drawn bytes then begin a line.
    static constexpr size_t BlockOffset = Line - Tile::DrawnBegin - 16;

    static void* take();
    static void give(void* block) noexcept;

    template<typename T>
    static constexpr bool fits()
    {
        return sizeof(T) <= SlotSize - BlockOffset && BlockOffset % alignof(T) == 0;
    }

    template<typename T>
    using Allocator = recycling::SourceAllocator<T, recycling::SlabSource<TileSlabs>>;
};
