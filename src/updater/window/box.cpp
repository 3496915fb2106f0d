#include "updater/window/box.h"


namespace qen::updater {


float cutCornerCoverage(int32_t px, int32_t py, float w, float h, float cut)
{
    return clampCoverage(boxEdgeDistance(px, py, w, h, cut) + 0.5f);
}

float insetCoverage(int32_t px, int32_t py, float w, float h, float cut, float inset)
{
    return clampCoverage(boxEdgeDistance(px, py, w, h, cut) - inset + 0.5f);
}

void paintBox(Canvas& canvas, int32_t left, int32_t top, int32_t width, int32_t height, float cut, int32_t scale,
              const BoxStyle& style)
{
    paintBox(canvas, left, top, width, height, cut, scale, style, [&style](int32_t, int32_t) { return style.fill; });
}

} // namespace qen::updater
