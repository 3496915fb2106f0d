#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qen::mapimg {

// Tiles along one side of a block, and in a whole block.
constexpr int BlockSide = 64;
constexpr int BlockTiles = BlockSide * BlockSide;
constexpr int MaxTileItems = 24;
constexpr uint32_t MaxCompLen = 65536;
constexpr uint32_t MinRawLen = BlockTiles;
constexpr uint32_t MaxRawLen = BlockTiles * (1 + 2 * MaxTileItems);
constexpr int MinItemId = 100;

// One decoded block record: tile t's count byte sits at raw[offsets[t] - 1],
// its item ids (bottom first) right after it.
struct Block
{
    uint32_t key{ 0 };
    std::vector<uint8_t> raw;
    std::vector<uint32_t> offsets;

    int countAt(int tx, int ty) const;
    uint16_t itemAt(int tx, int ty, int i) const;
};

using BlockPtr = std::shared_ptr<const Block>;

// "QMP1: " followed by the text.
std::string packError(const std::string& text);

// Decodes one xz blob of exactly rawLen bytes; on failure output is empty.
bool decodeBlob(const uint8_t* data, size_t compLen, size_t rawLen, std::vector<uint8_t>& output, std::string& error);

// Checks a decoded record and fills the 4,096 tile offsets; the error text,
// empty when the record is sound.
std::string parseBlockRecord(const uint8_t* raw, size_t rawLen, int itemLimit, std::vector<uint32_t>& offsets);

}
