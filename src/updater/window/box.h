#pragma once

#include "updater/window/canvas.h"

namespace qen::updater {

// Coverage of pixel (px, py) of a w × h box whose top-left and bottom-right
// corners are cut at 45 degrees by `cut`; counted from the box's top-left.
float cutCornerCoverage(int32_t px, int32_t py, float w, float h, float cut);
// The same shape shrunk by `inset` on every side.
float insetCoverage(int32_t px, int32_t py, float w, float h, float cut, float inset);

// The pixel centre's distance to the nearest edge or cut line.
inline float boxEdgeDistance(int32_t px, int32_t py, float w, float h, float cut)
{
    const float x = static_cast<float>(px) + 0.5f;
    const float y = static_cast<float>(py) + 0.5f;
    const float topLeft = (x + y - cut) * 0.70710677f;
    const float bottomRight = ((w - x) + (h - y) - cut) * 0.70710677f;
    float d = x < y ? x : y;
    d = d < w - x ? d : w - x;
    d = d < h - y ? d : h - y;
    d = d < topLeft ? d : topLeft;
    return d < bottomRight ? d : bottomRight;
}

inline float clampCoverage(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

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
    const bool opaque = style.opacity == 1.0f;
    for (int32_t j = 0; j < height; ++j) {
        for (int32_t i = 0; i < width; ++i) {
            const float d = boxEdgeDistance(i, j, w, h, cut);
            const float u = clampCoverage(d + 0.5f);
            if (u <= 0.0f)
                continue;
            const float a = clampCoverage(d - inner + 0.5f);
            const float b = clampCoverage(d - ring + 0.5f);
            // Well inside an opaque box the border and fill blends at full
            // coverage leave just the fill: written at once.
            if (opaque && a >= 1.0f && (b >= 1.0f || style.ringStrength <= 0.0f)) {
                canvas.put(left + i, top + j, fillAt(i, j));
                continue;
            }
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
