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

    // The node at a position and its cost, kept side by side so that a
    // search compares costs without reaching into its node list.
    struct Cell
    {
        uint32_t node;
        float cost;
        // What the search read of the position's square, once per search:
        // its step costs, its distance to the destination and TileFacts
        // bits (none: not read yet).
        float straightCost;
        float diagonalCost;
        float toGoal;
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
        return found.node == NoIndex ? nullptr : &found;
    }
    // The cell of a position, made (node NoIndex) when missing.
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

    // The cell of a position, when its eight neighbours lie in the same
    // block (offsets dy * Side + dx from it reach them); null otherwise.
    // Valid until the next slot().
    Cell* innerCellsAround(const Position& position)
    {
        const int64_t x = int64_t{ position.x } & (Side - 1);
        const int64_t y = int64_t{ position.y } & (Side - 1);
        if (x == 0 || y == 0 || x == Side - 1 || y == Side - 1)
            return nullptr;
        return &slot(position);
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
