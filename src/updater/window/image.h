#pragma once

#include "updater/window/canvas.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qen::updater {

// A PNG from memory as premultiplied floats; false when it does not decode.
bool decodePng(const uint8_t* bytes, size_t size, FloatImage& out);

struct ResampleWeights
{
    int32_t first = 0;
    int32_t end = 0; // exclusive
    std::vector<float> weights; // one for each source index from first to end
};

// The source pixels and weights of target index `target` along an axis:
// a box filter when shrinking, linear otherwise.
ResampleWeights resampleWeights(int32_t sourceSize, int32_t targetSize, int32_t target);

FloatImage resizeImage(const FloatImage& source, int32_t width, int32_t height);

} // namespace qen::updater
