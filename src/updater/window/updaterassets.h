#pragma once

#include "updater/window/canvas.h"
#include "updater/window/text.h"

#include <cstdint>
#include <span>
#include <vector>

namespace qen::updater {

struct UpdaterAssets
{
    FontFace regular;
    FontFace bold;
    FloatImage wordmark;
    FloatImage banner;
    bool loadTried = false;
    bool loadedOk = false;
    bool ready = false;     // the scaled data matches `scale`
    int32_t scale = 0;
    FloatImage wordmarkScaled;
    FloatImage bannerScaled;
    std::vector<float> shadowMask; // one value a window pixel
};

struct AssetBytes
{
    std::span<const uint8_t> regularFont;
    std::span<const uint8_t> boldFont;
    std::span<const uint8_t> wordmarkPng;
    std::span<const uint8_t> bannerPng;
};

AssetBytes embeddedAssetBytes();

// The process-wide cache: loaded once (a failure is final), prepared again
// only for another scale. Read `ready` before drawing.
UpdaterAssets& updaterAssets(int32_t scale);

// Forgets everything loaded; the next updaterAssets call loads from these
// bytes. They must outlive the cache's use.
void resetUpdaterAssets(const AssetBytes& bytes);

// The box blur radius of the card's shadow at a scale.
int32_t shadowBlurRadius(int32_t scale);

} // namespace qen::updater
