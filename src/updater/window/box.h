#pragma once

#include "updater/window/canvas.h"

namespace qen::updater {

// Coverage of pixel (px, py) of a w × h box whose top-left and bottom-right
// corners are cut at 45 degrees by `cut`; counted from the box's top-left.
float cutCornerCoverage(int32_t px, int32_t py, float w, float h, float cut);
// The same shape shrunk by `inset` on every side.
float insetCoverage(int32_t px, int32_t py, float w, float h, float cut, float inset);

struct BoxStyle
{
    Rgb border;
    Rgb fill;
    Rgb ring;
    float ringStrength = 0.0f;
    float opacity = 1.0f;
};

// A one-unit border, the fill inside it and a faint one-unit ring just
// inside the border. `fillAt(i, j)` gives the fill of the box's pixel (i, j).
template <typename FillAt>
void paintBox(Canvas& canvas, int32_t left, int32_t top, int32_t width, int32_t height, float cut, int32_t scale,
              const BoxStyle& style, FillAt&& fillAt)
{
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    const float inner = 1.0f * static_cast<float>(scale);
    const float ring = 2.0f * static_cast<float>(scale);
    for (int32_t j = 0; j < height; ++j) {
        for (int32_t i = 0; i < width; ++i) {
            const float u = cutCornerCoverage(i, j, w, h, cut);
            if (u <= 0.0f)
                continue;
            const float a = insetCoverage(i, j, w, h, cut, inner);
            const float b = insetCoverage(i, j, w, h, cut, ring);
            canvas.blend(left + i, top + j, style.border, u * style.opacity);
            if (a > 0.0f)
                canvas.blend(left + i, top + j, fillAt(i, j), a * style.opacity);
            if (style.ringStrength > 0.0f)
                canvas.blend(left + i, top + j, style.ring, (a - b) * style.ringStrength * style.opacity);
        }
    }
}

void paintBox(Canvas& canvas, int32_t left, int32_t top, int32_t width, int32_t height, float cut, int32_t scale,
              const BoxStyle& style);

} // namespace qen::updater
