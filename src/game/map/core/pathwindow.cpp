#include "game/map/core/pathwindow.h"

#include <algorithm>

void PathWindow::reset(const Position& start)
{
    if (m_width == 0) {
        m_width = FirstSide;
        m_height = FirstSide;
        m_directory.assign(static_cast<size_t>(m_width * m_height), NoIndex);
    } else {
        for (size_t i = 0; i < m_usedCells; ++i)
            m_directory[static_cast<size_t>((m_cellBlocks[2 * i + 1] - m_top) * m_width + m_cellBlocks[2 * i] - m_left)] = NoIndex;
    }
    m_usedCells = 0;
    m_left = (int64_t{ start.x } >> Shift) - m_width / 2;
    m_top = (int64_t{ start.y } >> Shift) - m_height / 2;
}

PathWindow::Cell& PathWindow::makeSlot(const Position& position)
{
    const int64_t bx = int64_t{ position.x } >> Shift;
    const int64_t by = int64_t{ position.y } >> Shift;
    if (bx < m_left || by < m_top || bx >= m_left + m_width || by >= m_top + m_height)
        grow(bx, by);
    uint32_t& cell = m_directory[static_cast<size_t>((by - m_top) * m_width + bx - m_left)];
    if (cell == NoIndex) {
        cell = static_cast<uint32_t>(m_usedCells++);
        const size_t first = size_t{ cell } << (2 * Shift);
        if (m_cells.size() < first + Side * Side) {
            m_cells.resize(first + Side * Side);
            m_cellBlocks.resize(2 * m_usedCells);
        }
        // A cell's other fields are written before they are read: when it
        // is reached, or when its square is read.
        for (size_t i = first; i < first + Side * Side; ++i)
            m_cells[i].facts = 0;
        m_cellBlocks[2 * size_t{ cell }] = bx;
        m_cellBlocks[2 * size_t{ cell } + 1] = by;
    }
    return m_cells[(size_t{ cell } << (2 * Shift)) + offsetOf(position)];
}

// Doubles the window's sides towards the position until it is inside.
void PathWindow::grow(int64_t bx, int64_t by)
{
    int64_t left = m_left;
    int64_t top = m_top;
    int64_t width = m_width;
    int64_t height = m_height;
    while (bx < left || bx >= left + width) {
        if (bx < left)
            left -= width;
        width *= 2;
    }
    while (by < top || by >= top + height) {
        if (by < top)
            top -= height;
        height *= 2;
    }
    std::vector<uint32_t> directory(static_cast<size_t>(width * height), NoIndex);
    for (size_t i = 0; i < m_usedCells; ++i)
        directory[static_cast<size_t>((m_cellBlocks[2 * i + 1] - top) * width + m_cellBlocks[2 * i] - left)] = static_cast<uint32_t>(i);
    m_directory = std::move(directory);
    m_left = left;
    m_top = top;
    m_width = width;
    m_height = height;
}
