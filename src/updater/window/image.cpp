#include "updater/window/image.h"

#include <stb_image.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace qen::updater {

bool decodePng(const uint8_t* bytes, size_t size, FloatImage& out)
{
    if (!bytes || size == 0 || size > static_cast<size_t>(INT_MAX))
        return false;
    int width = 0;
    int height = 0;
    int channels = 0;
    stbi_uc* data = stbi_load_from_memory(bytes, static_cast<int>(size), &width, &height, &channels, 4);
    if (!data)
        return false;
    out.width = width;
    out.height = height;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    out.pixels.resize(count * 4);
    for (size_t i = 0; i < count; ++i) {
        const stbi_uc* p = data + i * 4;
        const float alpha = static_cast<float>(p[3]);
        out.pixels[i * 4 + 0] = static_cast<float>(p[0]) * alpha / 255.0f;
        out.pixels[i * 4 + 1] = static_cast<float>(p[1]) * alpha / 255.0f;
        out.pixels[i * 4 + 2] = static_cast<float>(p[2]) * alpha / 255.0f;
        out.pixels[i * 4 + 3] = alpha;
    }
    stbi_image_free(data);
    return true;
}

ResampleWeights resampleWeights(int32_t sourceSize, int32_t targetSize, int32_t target)
{
    ResampleWeights result;
    if (sourceSize <= 0 || targetSize <= 0)
        return result;
    const float f = static_cast<float>(sourceSize) / static_cast<float>(targetSize);
    const float c = static_cast<float>(target);
    if (f > 1.0f) {
        const float from = c * f;
        const float to = (c + 1.0f) * f;
        result.first = static_cast<int32_t>(std::floor(from));
        result.end = std::min(sourceSize, static_cast<int32_t>(std::ceil(to)));
        for (int32_t i = result.first; i < result.end; ++i) {
            const float fi = static_cast<float>(i);
            result.weights.push_back((std::min(fi + 1.0f, to) - std::max(fi, from)) / f);
        }
        return result;
    }

    const float position = (c + 0.5f) * f - 0.5f;
    const float floorPosition = std::floor(position);
    const int32_t l = static_cast<int32_t>(floorPosition);
    const float fraction = position - floorPosition;
    result.first = std::max(l, 0);
    result.end = std::min(sourceSize, l + 2);
    float sum = 0.0f;
    for (int32_t i = result.first; i < result.end; ++i) {
        const float weight = i == l ? 1.0f - fraction : fraction;
        result.weights.push_back(weight);
        sum += weight;
    }
    if (!(sum > 0.0f))
        sum = 1.0f;
    for (float& weight : result.weights)
        weight /= sum;
    return result;
}

FloatImage resizeImage(const FloatImage& source, int32_t width, int32_t height)
{
    FloatImage target;
    if (width <= 0 || height <= 0 || source.width <= 0 || source.height <= 0
        || source.pixels.size() < static_cast<size_t>(source.width) * static_cast<size_t>(source.height) * 4)
        return target;
    target.width = width;
    target.height = height;
    target.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0.0f);

    std::vector<ResampleWeights> columns;
    columns.reserve(static_cast<size_t>(width));
    for (int32_t x = 0; x < width; ++x)
        columns.push_back(resampleWeights(source.width, width, x));

    const size_t sourceStride = static_cast<size_t>(source.width) * 4;
    for (int32_t y = 0; y < height; ++y) {
        const ResampleWeights rows = resampleWeights(source.height, height, y);
        float* out = &target.pixels[static_cast<size_t>(y) * static_cast<size_t>(width) * 4];
        for (int32_t x = 0; x < width; ++x, out += 4) {
            const ResampleWeights& column = columns[static_cast<size_t>(x)];
            float sum[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
            for (int32_t sy = rows.first; sy < rows.end; ++sy) {
                const float rowWeight = rows.weights[static_cast<size_t>(sy - rows.first)];
                const float* line = &source.pixels[static_cast<size_t>(sy) * sourceStride];
                for (int32_t sx = column.first; sx < column.end; ++sx) {
                    const float weight = rowWeight * column.weights[static_cast<size_t>(sx - column.first)];
                    const float* p = line + static_cast<size_t>(sx) * 4;
                    for (int k = 0; k < 4; ++k)
                        sum[k] += weight * p[k];
                }
            }
            for (int k = 0; k < 4; ++k)
                out[k] = sum[k];
        }
    }
    return target;
}

} // namespace qen::updater
