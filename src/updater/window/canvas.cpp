#include "updater/window/canvas.h"

#include <cmath>

namespace qen::updater {

namespace {

constexpr Rgb Highlight = rgbHex(0x86A898);

} // namespace

void Canvas::blend(int32_t x, int32_t y, Rgb colour, float coverage)
{
    if (!(coverage > 0.0f) || x < 0 || y < 0 || x >= width || y >= height)
        return;
    const size_t index = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    if (index + 4 > pixels.size())
        return;
    const float c = coverage > 1.0f ? 1.0f : coverage;
    const float keep = 1.0f - c;
    uint8_t* p = &pixels[index];
    p[0] = nearestByte(colour.r * c + p[0] * keep);
    p[1] = nearestByte(colour.g * c + p[1] * keep);
    p[2] = nearestByte(colour.b * c + p[2] * keep);
    p[3] = nearestByte(p[3] * keep + 255.0f * c);
}

void Canvas::blendHighlight(int32_t x, int32_t y, float coverage)
{
    blend(x, y, Highlight, coverage);
}

void Canvas::clear(int32_t newWidth, int32_t newHeight)
{
    width = newWidth > 0 ? newWidth : 0;
    height = newHeight > 0 ? newHeight : 0;
    pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
}

} // namespace qen::updater
