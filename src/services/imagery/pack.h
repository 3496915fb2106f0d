#pragma once

#include "services/imagery/block.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qen::mapimg {

constexpr size_t PackHeaderSize = 80;
constexpr size_t MaxPackSize = 8u << 20;
constexpr uint32_t MaxBlockCount = 16384;
constexpr size_t IndexEntrySize = 16;
constexpr int FloorCount = 16;

// bx in the low 16 bits, by in the high ones: ordering by key is ordering by (by, bx).
constexpr uint32_t blockKey(uint32_t bx, uint32_t by)
{
    return bx | by << 16;
}

struct IndexEntry
{
    uint32_t key{ 0 };
    uint32_t offset{ 0 };
    uint32_t compLen{ 0 };
    uint32_t rawLen{ 0 };
};

// A validated pack of one floor; its blocks decode one at a time.
struct Pack
{
    int floor{ 0 };
    int itemLimit{ 0 };
    std::array<uint8_t, 32> mapDigest{};
    std::array<uint8_t, 32> datDigest{};
    std::vector<IndexEntry> index;
    std::vector<uint8_t> bytes;

    int findBlock(int bx, int by) const;
    // The block is left as it was on failure.
    bool loadBlock(int i, Block& block, std::string& error) const;
    bool checkAllBlocks(std::string& error) const;
};

using PackPtr = std::unique_ptr<Pack>;

// itemLimit: the highest item id block records may name.
PackPtr parsePack(const uint8_t* data, size_t length, int itemLimit, std::string& error);

}
