#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qentest {

// The pixel data of one SPR sprite, run by run, exactly as given: the
// coloured count is written as announced, whatever number of pixel bytes
// follow it.
class SprPixels
{
public:
    SprPixels& run(uint16_t transparent, uint16_t colored, const std::string& pixelBytes);
    // A run of `count` pixels of one colour, 3 or 4 bytes each.
    SprPixels& solid(uint16_t transparent, uint16_t count, std::array<uint8_t, 4> rgba, bool alpha = false);
    const std::string& bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

// An SPR file: the signature, the count (4 bytes with `u32Count`), the
// address table and the records; an absent sprite has address 0.
std::string sprFile(uint32_t signature, const std::vector<std::optional<std::string>>& sprites, bool u32Count = false);

struct CwmEntry
{
    std::string idText;
    std::string bytes;
};

// A CWM file: version, count, index and data area, the entries' bytes back
// to back in their order.
std::string cwmFile(uint8_t version, uint16_t count, const std::vector<CwmEntry>& entries);

// A PNG of one colour.
std::string pngOf(int width, int height, std::array<uint8_t, 4> rgba);

// A 384 x 384 sheet bitmap from RGBA pixels, top row first: a 122-byte head
// naming the pixel offset, then blue-green-red-alpha rows bottom first.
std::string sheetBitmap(const std::vector<uint8_t>& rgba, uint32_t pixelOffset = 122);

// A sheet file around a raw LZMA1 stream (with end marker) of the bytes.
std::string sheetFile(const std::string& bitmap, std::optional<uint8_t> properties = {});

// RGBA pixels of a 384 x 384 sheet where sprite k of a layout's grid holds
// the colour (k, 0x40, 0x80, 255).
std::vector<uint8_t> numberedSheet(int spriteWidth, int spriteHeight);

}
