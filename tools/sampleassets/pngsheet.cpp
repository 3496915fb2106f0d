#include "pngsheet.h"

#include <stb_image.h>

#include <memory>
#include <stdexcept>

namespace sampleassets {

PngSheet PngSheet::load(const std::filesystem::path& file)
{
    int width = 0;
    int height = 0;
    int channels = 0;
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(stbi_load(file.c_str(), &width, &height, &channels, 4), stbi_image_free);
    if (!pixels)
        throw std::runtime_error(file.string() + ": not a readable image (" + (stbi_failure_reason() ? stbi_failure_reason() : "?") + ")");
    PngSheet sheet;
    sheet.m_width = width;
    sheet.m_height = height;
    sheet.m_pixels.assign(pixels.get(), pixels.get() + static_cast<size_t>(width) * height * 4);
    return sheet;
}

PngSheet::Sprite PngSheet::sprite(int x, int y) const
{
    Sprite out{};
    for (int row = 0; row < SpriteSize; ++row) {
        for (int column = 0; column < SpriteSize; ++column) {
            const int px = x + column;
            const int py = y + row;
            if (px < 0 || py < 0 || px >= m_width || py >= m_height)
                continue;
            const size_t from = (static_cast<size_t>(py) * m_width + px) * 4;
            const size_t to = (static_cast<size_t>(row) * SpriteSize + column) * 4;
            for (int c = 0; c < 4; ++c)
                out[to + c] = m_pixels[from + c];
        }
    }
    return out;
}

}
