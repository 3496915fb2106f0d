#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace sampleassets {

// A drawn PNG as RGBA pixels, cut into the 32-pixel squares of sprites.
class PngSheet
{
public:
    static constexpr int SpriteSize = 32;
    using Sprite = std::array<uint8_t, SpriteSize * SpriteSize * 4>;

    // Throws std::runtime_error when the file is missing or not an image.
    static PngSheet load(const std::filesystem::path& file);

    int width() const { return m_width; }
    int height() const { return m_height; }
    // The square whose top-left pixel is (x, y); outside the image is clear.
    Sprite sprite(int x, int y) const;

private:
    int m_width{ 0 };
    int m_height{ 0 };
    std::vector<uint8_t> m_pixels;
};

}
