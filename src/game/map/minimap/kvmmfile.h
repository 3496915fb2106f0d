#pragma once

#include "game/map/minimap/minimapblock.h"

#include <cstdint>
#include <string>
#include <string_view>

// The ".kvmm" layout: a header, block records of zlib-compressed tiles and
// an end record; numbers little-endian. Reading checks every size against
// the bytes left and throws stdext::exception on a bad header or a cut.
class KvmmFile
{
public:
    struct Record
    {
        uint16_t x{ 0 };
        uint16_t y{ 0 };
        uint8_t floor{ 0 };
        std::string_view compressed;
    };

    // Reads and checks the header; the bytes must outlive the reader.
    explicit KvmmFile(std::string_view bytes);
    // The next block record; false at the end record.
    bool next(Record& record);
    // False unless the data inflates to exactly one block of tiles.
    static bool inflate(std::string_view compressed, MinimapBlock::Tiles& tiles);

    static std::string header();
    static void appendRecord(std::string& out, int x, int y, uint8_t floor, const MinimapBlock::Tiles& tiles);
    static void appendEnd(std::string& out);

private:
    uint8_t u8();
    uint16_t u16();
    uint32_t u32();
    std::string_view take(size_t size);

    std::string_view m_bytes;
    size_t m_position{ 0 };
};
