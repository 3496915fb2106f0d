#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace qentest {

// Satellite chunk fixtures: BMP files and ".bmp.lzma" files (a 32-byte
// header, then an LZMA stream in liblzma's alone format).
class ChunkWriter
{
public:
    // RGBA of pixel (x, y), y counted from the top of the picture.
    using Pixel = std::function<uint32_t(int x, int y)>;

    struct Bmp
    {
        int width{ 512 };
        int height{ 512 }; // negative: rows stored top-down
        int bitsPerPixel{ 24 };
        uint32_t compression{ 0 };
        uint32_t masks[3]{ 0x00FF0000, 0x0000FF00, 0x000000FF };
    };

    static std::string bmp(const Bmp& format, const Pixel& pixel);
    // A 512 × 512 24-bit picture of one colour.
    static std::string plainBmp(uint32_t rgba);
    static std::string lzma(const std::string& bytes, uint32_t dictionarySize = 1u << 20);
    static std::string chunk(const std::string& bytes) { return std::string(32, 'H') + lzma(bytes); }
};

} // namespace qentest
