#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class Tile;

// What findPath reads of each square of a map block, kept beside the
// block's tiles: one dense word per square instead of a walk from the slot
// to the tile, its bottom thing and that thing's type. A square is kept
// only while nothing about it can change unseen: its tile holds no
// creature (their looks and passability change without the tile knowing),
// the tile knows it is kept and reports its next change, a tile leaving
// the slot forgets it, and the stamp names the thing types and item ids it
// was read under. An empty slot keeps nothing.
class PathSquares
{
public:
    static constexpr size_t Count = 32 * 32;
    static constexpr uint16_t Kept = 0x8000;
    static constexpr uint16_t NotWalkable = 0x4000;
    static constexpr uint16_t NotPathable = 0x2000;
    static constexpr uint16_t SpeedMask = 0x1FFF;
    // What a square with no tile gives.
    static constexpr uint16_t NoTile = Kept | NotWalkable | NotPathable | 100;

    // The word for a tile (none: no tile in the slot); 0 when it cannot be
    // kept: creatures on it, or a ground speed past the word's room.
    static uint16_t of(const Tile* tile);
    // Of the thing types and item ids as they stand now.
    static uint64_t currentStamp();

    // 0 when the square is not kept.
    uint16_t at(size_t slot) const { return m_squares[slot]; }
    // at() as a search under that stamp reads it.
    uint16_t at(size_t slot, uint64_t stamp) const { return stamp == m_stamp ? m_squares[slot] : 0; }
    void keep(size_t slot, uint16_t square) { m_squares[slot] = square; }
    void forget(size_t slot) { m_squares[slot] = 0; }
    // Everything kept under another stamp is forgotten.
    void bringTo(uint64_t stamp)
    {
        if (stamp != m_stamp) [[unlikely]]
            forgetAll(stamp);
    }
    void forgetAll(uint64_t stamp = 0);

private:
    std::array<uint16_t, Count> m_squares{};
    uint64_t m_stamp{ 0 };
};
