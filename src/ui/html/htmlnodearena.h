#pragma once

#include "ui/html/htmlnode.h"

#include <cstddef>

// Hands out the nodes of one parse from a few large blocks instead of one
// heap allocation each, so a tree lies in memory in document order. A block
// is released when the last node in it, and the last weak link to such a
// node, is gone; the nodes outlive the arena that made them.
class HtmlNodeArena
{
public:
    // The expected node count sizes the first block only.
    explicit HtmlNodeArena(size_t expectedNodes = 0);
    HtmlNodeArena(const HtmlNodeArena&) = delete;
    HtmlNodeArena& operator=(const HtmlNodeArena&) = delete;
    ~HtmlNodeArena();

    HtmlNodePtr makeNode();

    struct Block;

private:
    Block* m_block{ nullptr };
    size_t m_nextSize{ 0 };
};
