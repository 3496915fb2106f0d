#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qentest {

// A block record: each tile's item ids by tile index (ty * 64 + tx); tiles
// left out are empty.
std::string blockRecord(const std::map<int, std::vector<uint16_t>>& tiles);

// An xz stream of the bytes at a preset, or with a dictionary of the given size.
std::string xz(const std::string& raw, uint32_t preset = 0);
std::string xzWithDictionary(const std::string& raw, uint32_t dictionarySize);

struct PackBlock
{
    uint16_t bx{ 0 };
    uint16_t by{ 0 };
    std::string blob;
    uint32_t rawLen{ 0 };
};

// The record compressed at the preset, its rawLen the record's size.
PackBlock packBlock(uint16_t bx, uint16_t by, const std::string& record, uint32_t preset = 0);

struct PackHeader
{
    std::string magic{ "QMP1" };
    uint16_t version{ 1 };
    uint8_t floor{ 7 };
    uint8_t renderer{ 2 };
    std::optional<uint32_t> blockCount; // the number of blocks unless given
    uint32_t reserved{ 0 };
    uint8_t mapDigestByte{ 0xA1 };
    uint8_t datDigestByte{ 0xD2 };
};

// Header, index in the given order, then the blobs back to back in that order.
std::string packFile(const std::vector<PackBlock>& blocks, const PackHeader& header = {});

// Where index entry i starts, and its fields.
constexpr size_t entryAt(size_t i) { return 80 + 16 * i; }
constexpr size_t EntryBx = 0, EntryBy = 2, EntryOffset = 4, EntryCompLen = 8, EntryRawLen = 12;

void putU16(std::string& bytes, size_t at, uint16_t value);
void putU32(std::string& bytes, size_t at, uint32_t value);
uint32_t u32At(const std::string& bytes, size_t at);

}
