#include "updater/window/box.h"

#include <algorithm>

namespace qen::updater {

namespace {

constexpr float Diagonal = 0.70710677f;

float clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// The pixel centre's distance to the nearest edge or cut line.
float edgeDistance(int32_t px, int32_t py, float w, float h, float cut)
{
    const float x = static_cast<float>(px) + 0.5f;
    const float y = static_cast<float>(py) + 0.5f;
    const float topLeft = (x + y - cut) * Diagonal;
    const float bottomRight = ((w - x) + (h - y) - cut) * Diagonal;
    return std::min({ x, y, w - x, h - y, topLeft, bottomRight });
}

} // namespace

float cutCornerCoverage(int32_t px, int32_t py, float w, float h, float cut)
{
    return clamp01(edgeDistance(px, py, w, h, cut) + 0.5f);
}

float insetCoverage(int32_t px, int32_t py, float w, float h, float cut, float inset)
{
    return clamp01(edgeDistance(px, py, w, h, cut) - inset + 0.5f);
}

void paintBox(Canvas& canvas, int32_t left, int32_t top, int32_t width, int32_t height, float cut, int32_t scale,
              const BoxStyle& style)
{
    paintBox(canvas, left, top, width, height, cut, scale, style, [&style](int32_t, int32_t) { return style.fill; });
}

} // namespace qen::updater
