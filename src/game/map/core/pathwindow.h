#pragma once

#include "game/base/position.h"

#include <cstdint>
#include <limits>
#include <vector>

// The nodes of one route search by position: a cell per position, in flat
// blocks of 16 × 16 cells held by a directory over the searched window. The window starts
// around the search's start and grows with the search; storage is kept for
// the next search, so a search of a size seen before allocates nothing.
// The positions of one search share a floor, so z is not looked at.
class PathWindow
{
public:
    static constexpr uint32_t NoIndex = std::numeric_limits<uint32_t>::max();

    // A position of the search, small so that a wide search stays in the
    // caches: the cost of its best known way once reached, and what the
    // search read of its square, once per search.
    struct Cell
    {
        float cost;
        // The straight-line distance to the destination.
        float toGoal;
        uint16_t groundSpeed;
        // TileFacts bits (none: neither read nor reached yet).
        uint8_t facts;
        // The step into the position on its best known way (a
        // Kvc::Direction).
        uint8_t dir;
    };
    enum TileFacts : uint8_t
    {
        FactsRead = 1,
        Known = 2,
        NotPathable = 4,
        NotWalkable = 8,
        CreatureBlocked = 16,
        // The search's flags keep it out of the square.
        Closed = 32,
        // A way to the position is known: cost and dir hold.
        Reached = 64,
    };

    // Forgets every position and centres the window on start.
    void reset(const Position& start);
    const Cell* find(const Position& position) const
    {
        const int64_t bx = (int64_t{ position.x } >> Shift) - m_left;
        const int64_t by = (int64_t{ position.y } >> Shift) - m_top;
        if (bx < 0 || by < 0 || bx >= m_width || by >= m_height)
            return nullptr;
        const uint32_t cell = m_directory[static_cast<size_t>(by * m_width + bx)];
        if (cell == NoIndex)
            return nullptr;
        const Cell& found = m_cells[(size_t{ cell } << (2 * Shift)) + offsetOf(position)];
        return (found.facts & Reached) != 0 ? &found : nullptr;
    }
    // The cell of a position, made (no facts) when missing.
    Cell& slot(const Position& position)
    {
        const int64_t bx = (int64_t{ position.x } >> Shift) - m_left;
        const int64_t by = (int64_t{ position.y } >> Shift) - m_top;
        if (bx >= 0 && by >= 0 && bx < m_width && by < m_height) {
            const uint32_t cell = m_directory[static_cast<size_t>(by * m_width + bx)];
            if (cell != NoIndex)
                return m_cells[(size_t{ cell } << (2 * Shift)) + offsetOf(position)];
        }
        return makeSlot(position);
    }

    static constexpr int Shift = 4;
    static constexpr int Side = 1 << Shift;

    // A cell by its index, which stays as the window grows.
    uint32_t indexOf(const Cell& cell) const { return static_cast<uint32_t>(&cell - m_cells.data()); }
    Cell& at(uint32_t index) { return m_cells[index]; }
    Position positionOf(uint32_t index, uint8_t z) const
    {
        const size_t block = index >> (2 * Shift);
        const uint32_t offset = index & (Side * Side - 1);
        return Position(static_cast<int32_t>(m_cellBlocks[2 * block] * Side + (offset & (Side - 1))),
                        static_cast<int32_t>(m_cellBlocks[2 * block + 1] * Side + (offset >> Shift)), z);
    }
    // The cell at index, when its eight neighbours lie in the same block
    // (offsets dy * Side + dx from it reach them); null otherwise. Valid
    // until the next slot().
    Cell* innerCellsAround(uint32_t index)
    {
        const uint32_t x = index & (Side - 1);
        const uint32_t y = index >> Shift & (Side - 1);
        if (x == 0 || y == 0 || x == Side - 1 || y == Side - 1)
            return nullptr;
        return &m_cells[index];
    }

private:
    static constexpr int64_t FirstSide = 16;

    static size_t offsetOf(const Position& position)
    {
        return static_cast<size_t>(((int64_t{ position.y } & (Side - 1)) << Shift) | (int64_t{ position.x } & (Side - 1)));
    }
    Cell& makeSlot(const Position& position);
    void grow(int64_t bx, int64_t by);

    std::vector<uint32_t> m_directory;
    // Side × Side cells per used block, in the order the blocks were made.
    std::vector<Cell> m_cells;
    std::vector<int64_t> m_cellBlocks; // bx, by of each used block
    size_t m_usedCells{ 0 };
    int64_t m_left{ 0 };
    int64_t m_top{ 0 };
    int64_t m_width{ 0 };
    int64_t m_height{ 0 };
};
