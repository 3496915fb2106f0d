#include "updater/window/updaterassets.h"

#include "updater/window/box.h"
#include "updater/window/embeddedassets.h"
#include "updater/window/image.h"

#include <algorithm>
#include <mutex>

namespace qen::updater {

namespace {

constexpr int32_t MaxScale = 4;

struct AssetCache
{
    std::mutex mutex;
    UpdaterAssets assets;
    AssetBytes bytes = embeddedAssetBytes();
};

AssetCache& cache()
{
    static AssetCache instance;
    return instance;
}

bool load(UpdaterAssets& assets, const AssetBytes& bytes)
{
    return loadFontFace(bytes.regularFont.data(), bytes.regularFont.size(), assets.regular)
           && loadFontFace(bytes.boldFont.data(), bytes.boldFont.size(), assets.bold)
           && decodePng(bytes.wordmarkPng.data(), bytes.wordmarkPng.size(), assets.wordmark)
           && decodePng(bytes.bannerPng.data(), bytes.bannerPng.size(), assets.banner);
}

// One pass of a box filter of 2r + 1 samples along rows, then along columns;
// samples outside count as 0.
void boxBlur(std::vector<float>& mask, int32_t width, int32_t height, int32_t r)
{
    const float divisor = static_cast<float>(2 * r + 1);
    std::vector<float> copy = mask;
    for (int32_t y = 0; y < height; ++y) {
        const float* row = &copy[static_cast<size_t>(y) * static_cast<size_t>(width)];
        float* out = &mask[static_cast<size_t>(y) * static_cast<size_t>(width)];
        for (int32_t x = 0; x < width; ++x) {
            float sum = 0.0f;
            for (int32_t k = std::max(0, x - r); k <= std::min(width - 1, x + r); ++k)
                sum += row[k];
            out[x] = sum / divisor;
        }
    }
    copy = mask;
    for (int32_t y = 0; y < height; ++y) {
        float* out = &mask[static_cast<size_t>(y) * static_cast<size_t>(width)];
        const int32_t from = std::max(0, y - r);
        const int32_t to = std::min(height - 1, y + r);
        for (int32_t x = 0; x < width; ++x) {
            float sum = 0.0f;
            for (int32_t k = from; k <= to; ++k)
                sum += copy[static_cast<size_t>(k) * static_cast<size_t>(width) + static_cast<size_t>(x)];
            out[x] = sum / divisor;
        }
    }
}

void prepare(UpdaterAssets& assets, int32_t scale)
{
    assets.scale = scale;
    assets.wordmarkScaled = resizeImage(assets.wordmark, 260 * scale, 33 * scale);
    assets.bannerScaled = resizeImage(assets.banner, 480 * scale, 120 * scale);

    // The card's shape, 3 units lower, blurred.
    const int32_t width = 504 * scale;
    const int32_t height = 324 * scale;
    assets.shadowMask.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0.0f);
    const int32_t boxWidth = 480 * scale;
    const int32_t boxHeight = 300 * scale;
    for (int32_t j = 0; j < boxHeight; ++j) {
        for (int32_t i = 0; i < boxWidth; ++i) {
            const size_t index = static_cast<size_t>(15 * scale + j) * static_cast<size_t>(width)
                                 + static_cast<size_t>(12 * scale + i);
            assets.shadowMask[index] = cutCornerCoverage(i, j, static_cast<float>(boxWidth),
                                                         static_cast<float>(boxHeight), 8.0f * static_cast<float>(scale));
        }
    }
    const int32_t r = shadowBlurRadius(scale);
    for (int pass = 0; pass < 3; ++pass)
        boxBlur(assets.shadowMask, width, height, r);
    assets.ready = true;
}

} // namespace

AssetBytes embeddedAssetBytes()
{
    return { embeddedRegularFont(), embeddedBoldFont(), embeddedWordmarkPng(), embeddedBannerPng() };
}

int32_t shadowBlurRadius(int32_t scale)
{
    return scale > 1 ? 2 * scale + 1 : 2;
}

UpdaterAssets& updaterAssets(int32_t scale)
{
    AssetCache& c = cache();
    std::lock_guard lock(c.mutex);
    UpdaterAssets& assets = c.assets;
    if (!assets.loadTried) {
        assets.loadTried = true;
        assets.loadedOk = load(assets, c.bytes);
    }
    if (!assets.loadedOk) {
        assets.ready = false;
        return assets;
    }
    scale = scale < 1 ? 1 : (scale > MaxScale ? MaxScale : scale);
    if (scale == assets.scale)
        return assets;
    prepare(assets, scale);
    return assets;
}

void resetUpdaterAssets(const AssetBytes& bytes)
{
    AssetCache& c = cache();
    std::lock_guard lock(c.mutex);
    c.assets = UpdaterAssets{};
    c.bytes = bytes;
}

} // namespace qen::updater
