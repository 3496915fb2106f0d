#include "app/platform/cursorimage.h"

#include "app/platform/pixelimageloader.h"

#include <algorithm>

namespace {

bool premultiply(const std::vector<uint8_t>& rgba, size_t count, std::vector<uint32_t>& argb)
{
    if (rgba.size() < count * 4)
        return false;
    argb.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = &rgba[i * 4];
        const uint32_t alpha = p[3];
        const auto scale = [alpha](uint8_t value) { return (static_cast<uint32_t>(value) * alpha + 127) / 255; };
        argb[i] = (alpha << 24) | (scale(p[0]) << 16) | (scale(p[1]) << 8) | scale(p[2]);
    }
    return true;
}

}

std::optional<CursorImage> CursorImage::fromPixels(const PixelImage& image, const Point& hotSpot)
{
    const int width = image.size.width;
    const int height = image.size.height;
    if (image.channels != 4 || width <= 0 || height <= 0)
        return std::nullopt;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);

    CursorImage cursor;
    cursor.size = image.size;
    cursor.hotSpot = Point(std::clamp(hotSpot.x, 0, width - 1), std::clamp(hotSpot.y, 0, height - 1));
    if (image.frames.empty()) {
        cursor.frames.emplace_back();
        if (!premultiply(image.pixels, count, cursor.frames.back().argb))
            return std::nullopt;
        return cursor;
    }
    cursor.frames.resize(image.frames.size());
    for (size_t i = 0; i < image.frames.size(); ++i) {
        if (!premultiply(image.frames[i].pixels, count, cursor.frames[i].argb))
            return std::nullopt;
        cursor.frames[i].delay = std::max(image.frames[i].delay, 0);
    }
    return cursor;
}

std::optional<CursorImage> CursorImage::decode(const std::string& bytes, const Point& hotSpot)
{
    const PixelImagePtr image = PixelImageLoader::decodePng(bytes);
    if (!image)
        return std::nullopt;
    return fromPixels(*image, hotSpot);
}
