#include "updater/window/box.h"
#include "updater/window/canvas.h"
#include "updater/window/embeddedassets.h"
#include "updater/window/image.h"
#include "updater/window/text.h"
#include "updater/window/updaterassets.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace qen::updater;

namespace {

Canvas blankCanvas(int32_t width, int32_t height)
{
    Canvas canvas;
    canvas.clear(width, height);
    return canvas;
}

const uint8_t* pixelAt(const Canvas& canvas, int32_t x, int32_t y)
{
    return &canvas.pixels[(static_cast<size_t>(y) * static_cast<size_t>(canvas.width) + static_cast<size_t>(x)) * 4];
}

// Columns that hold any ink, as [first, last]; {-1, -1} when none.
std::pair<int32_t, int32_t> inkColumns(const Canvas& canvas)
{
    std::pair<int32_t, int32_t> range{ -1, -1 };
    for (int32_t x = 0; x < canvas.width; ++x) {
        for (int32_t y = 0; y < canvas.height; ++y) {
            if (pixelAt(canvas, x, y)[3] != 0) {
                if (range.first < 0)
                    range.first = x;
                range.second = x;
                break;
            }
        }
    }
    return range;
}

FloatImage ramp(int32_t width, int32_t height)
{
    FloatImage image;
    image.width = width;
    image.height = height;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            image.pixels.insert(image.pixels.end(), { float(x * 7 % 256), float(y * 5 % 256), 10.0f, 255.0f });
    return image;
}

} // namespace

TEST(UpdaterCanvas, BlendIsSourceOverIntoPremultipliedBytes)
{
    Canvas canvas = blankCanvas(2, 2);
    canvas.blend(0, 0, rgbHex(0xFB7B28), 1.0f);
    EXPECT_EQ(std::vector<uint8_t>(pixelAt(canvas, 0, 0), pixelAt(canvas, 0, 0) + 4),
              (std::vector<uint8_t>{ 0xFB, 0x7B, 0x28, 255 }));
    canvas.blend(1, 0, rgbHex(0xFFFFFF), 0.5f);
    EXPECT_EQ(std::vector<uint8_t>(pixelAt(canvas, 1, 0), pixelAt(canvas, 1, 0) + 4),
              (std::vector<uint8_t>{ 128, 128, 128, 128 }));
    canvas.blendHighlight(0, 1, 1.0f);
    EXPECT_EQ(std::vector<uint8_t>(pixelAt(canvas, 0, 1), pixelAt(canvas, 0, 1) + 4),
              (std::vector<uint8_t>{ 0x86, 0xA8, 0x98, 255 }));

    // Nothing outside the canvas or at no coverage; coverage above 1 is full.
    const std::vector<uint8_t> before = canvas.pixels;
    for (const auto& [x, y] : { std::pair{ -1, 0 }, { 0, -1 }, { 2, 0 }, { 0, 2 }, { 1 << 30, 1 << 30 } })
        canvas.blend(x, y, rgbHex(0xFFFFFF), 1.0f);
    canvas.blend(1, 1, rgbHex(0xFFFFFF), 0.0f);
    canvas.blend(1, 1, rgbHex(0xFFFFFF), -2.0f);
    canvas.blend(1, 1, rgbHex(0xFFFFFF), std::nanf(""));
    EXPECT_EQ(canvas.pixels, before);
    canvas.blend(1, 1, rgbHex(0x102030), 7.0f);
    EXPECT_EQ(pixelAt(canvas, 1, 1)[3], 255);

    // A canvas whose buffer is shorter than its size is not written past.
    Canvas broken;
    broken.width = 10;
    broken.height = 10;
    broken.blend(5, 5, rgbHex(0xFFFFFF), 1.0f);
    EXPECT_TRUE(broken.pixels.empty());
}

TEST(UpdaterCanvas, CutCornerBoxCoversTheSquareCornersOnly)
{
    EXPECT_FLOAT_EQ(cutCornerCoverage(23, 0, 24, 24, 4), 1.0f);
    EXPECT_FLOAT_EQ(cutCornerCoverage(0, 23, 24, 24, 4), 1.0f);
    EXPECT_FLOAT_EQ(cutCornerCoverage(0, 0, 24, 24, 4), 0.0f);
    EXPECT_FLOAT_EQ(cutCornerCoverage(23, 23, 24, 24, 4), 0.0f);
    EXPECT_FLOAT_EQ(cutCornerCoverage(12, 12, 24, 24, 4), 1.0f);
    // Partly covered along the cut line, inside the shrunk shape less so.
    const float onCut = cutCornerCoverage(2, 1, 24, 24, 4);
    EXPECT_GT(onCut, 0.0f);
    EXPECT_LT(onCut, 1.0f);
    EXPECT_FLOAT_EQ(insetCoverage(0, 12, 24, 24, 4, 1), 0.0f);
    EXPECT_FLOAT_EQ(insetCoverage(1, 12, 24, 24, 4, 1), 1.0f);

    Canvas canvas = blankCanvas(24, 24);
    paintBox(canvas, 0, 0, 24, 24, 4, 1, BoxStyle{ rgbHex(0x4D6E60), rgbHex(0x16291F), rgbHex(0x86A898), 0.14f, 1.0f });
    EXPECT_EQ(pixelAt(canvas, 0, 0)[3], 0);
    EXPECT_EQ(pixelAt(canvas, 23, 23)[3], 0);
    EXPECT_EQ(pixelAt(canvas, 23, 0)[3], 255);
    EXPECT_EQ(pixelAt(canvas, 0, 23)[3], 255);
    // The border's colour on the edge, the fill in the middle.
    EXPECT_EQ(pixelAt(canvas, 0, 12)[0], 0x4D);
    EXPECT_EQ(pixelAt(canvas, 12, 12)[0], 0x16);
    // Off the canvas: nothing written beyond it.
    Canvas small = blankCanvas(4, 4);
    paintBox(small, -10, -10, 24, 24, 4, 1, BoxStyle{});
    EXPECT_EQ(small.pixels.size(), 64u);
}

TEST(UpdaterCanvas, ShadowSpreadsThreeBlurRadiiPastTheCard)
{
    // One blur of 2r + 1 samples, three times: the shadow starts 3r columns
    // left of the card's edge.
    struct Case
    {
        int32_t scale;
        int32_t samples;
    };
    for (const Case c : { Case{ 1, 5 }, Case{ 2, 11 }, Case{ 3, 15 }, Case{ 4, 19 } }) {
        EXPECT_EQ(2 * shadowBlurRadius(c.scale) + 1, c.samples);
        const UpdaterAssets& assets = updaterAssets(c.scale);
        ASSERT_TRUE(assets.ready);
        ASSERT_EQ(assets.scale, c.scale);
        const int32_t width = 504 * c.scale;
        ASSERT_EQ(assets.shadowMask.size(), static_cast<size_t>(width) * 324 * c.scale);
        const int32_t row = 160 * c.scale;
        int32_t first = -1;
        for (int32_t x = 0; x < width && first < 0; ++x)
            if (assets.shadowMask[static_cast<size_t>(row) * width + x] > 0.0f)
                first = x;
        EXPECT_EQ(first, 12 * c.scale - 3 * shadowBlurRadius(c.scale)) << "scale " << c.scale;
        EXPECT_NEAR(assets.shadowMask[static_cast<size_t>(row) * width + 250 * c.scale], 1.0f, 1e-5f);
        EXPECT_EQ(assets.wordmarkScaled.width, 260 * c.scale);
        EXPECT_EQ(assets.bannerScaled.height, 120 * c.scale);
    }
    // Both pictures are made at twice the base size: scale 2 copies them.
    const UpdaterAssets& two = updaterAssets(2);
    EXPECT_EQ(two.bannerScaled.pixels, two.banner.pixels);
    EXPECT_EQ(two.wordmarkScaled.pixels, two.wordmark.pixels);
    // The same scale again keeps what was prepared.
    const float* mask = updaterAssets(4).shadowMask.data();
    EXPECT_EQ(updaterAssets(4).shadowMask.data(), mask);
}

TEST(UpdaterImages, ResampleWeightsShrinkByBoxAndEnlargeLinearly)
{
    struct Case
    {
        int32_t source, target, index;
        int32_t first, end;
        std::vector<float> weights;
    };
    const Case cases[] = {
        { 4, 2, 1, 2, 4, { 0.5f, 0.5f } },          // halved
        { 3, 2, 0, 0, 2, { 2.0f / 3, 1.0f / 3 } },  // a box of 1.5 pixels
        { 4, 4, 2, 2, 4, { 1.0f, 0.0f } },          // same size copies
        { 2, 4, 0, 0, 1, { 1.0f } },                // edge pixel alone
        { 2, 4, 1, 0, 2, { 0.75f, 0.25f } },
        { 2, 4, 3, 1, 2, { 1.0f } },
        { 1, 3, 1, 0, 1, { 1.0f } },
    };
    for (const Case& c : cases) {
        const ResampleWeights w = resampleWeights(c.source, c.target, c.index);
        EXPECT_EQ(w.first, c.first) << c.source << "->" << c.target << " #" << c.index;
        EXPECT_EQ(w.end, c.end) << c.source << "->" << c.target << " #" << c.index;
        ASSERT_EQ(w.weights.size(), c.weights.size());
        for (size_t n = 0; n < c.weights.size(); ++n)
            EXPECT_FLOAT_EQ(w.weights[n], c.weights[n]);
    }
}

TEST(UpdaterImages, ResizeCopiesAtTheSameSizeAndKeepsFlatColoursFlat)
{
    const FloatImage source = ramp(20, 10);
    EXPECT_EQ(resizeImage(source, 20, 10).pixels, source.pixels);

    FloatImage flat;
    flat.width = 8;
    flat.height = 4;
    flat.pixels.assign(8 * 4 * 4, 100.0f);
    // The window's own scales: halved, copied, enlarged 1.5 and 2 times.
    for (const auto& [w, h] : { std::pair{ 4, 2 }, { 8, 4 }, { 12, 6 }, { 16, 8 } }) {
        const FloatImage out = resizeImage(flat, w, h);
        ASSERT_EQ(out.pixels.size(), static_cast<size_t>(w * h * 4));
        for (const float v : out.pixels)
            ASSERT_NEAR(v, 100.0f, 1e-3f) << w << "x" << h;
    }
    // Halving averages each 2 × 2 block.
    const FloatImage half = resizeImage(source, 10, 5);
    EXPECT_FLOAT_EQ(half.pixels[0], (0 + 7) / 2.0f);
    EXPECT_FLOAT_EQ(half.pixels[1], (0 + 5) / 2.0f);
    EXPECT_TRUE(resizeImage(source, 0, 5).pixels.empty());
    EXPECT_TRUE(resizeImage(FloatImage{}, 5, 5).pixels.empty());
}

TEST(UpdaterImages, EmbeddedPicturesDecodeAtTheirSizesPremultiplied)
{
    FloatImage wordmark;
    ASSERT_TRUE(decodePng(embeddedWordmarkPng().data(), embeddedWordmarkPng().size(), wordmark));
    EXPECT_EQ(wordmark.width, 520);
    EXPECT_EQ(wordmark.height, 66);
    bool transparent = false;
    for (size_t n = 0; n < wordmark.pixels.size(); n += 4) {
        EXPECT_LE(wordmark.pixels[n], wordmark.pixels[n + 3]);
        transparent = transparent || wordmark.pixels[n + 3] == 0.0f;
    }
    EXPECT_TRUE(transparent);

    FloatImage banner;
    ASSERT_TRUE(decodePng(embeddedBannerPng().data(), embeddedBannerPng().size(), banner));
    EXPECT_EQ(banner.width, 960);
    EXPECT_EQ(banner.height, 240);
    EXPECT_EQ(banner.pixels[3], 255.0f);

    const uint8_t junk[] = { 0x89, 'P', 'N', 'G', 1, 2, 3 };
    FloatImage out;
    EXPECT_FALSE(decodePng(junk, sizeof junk, out));
    EXPECT_FALSE(decodePng(nullptr, 0, out));
}

TEST(UpdaterText, DecodeUtf8IsLenientAboutStrayAndCutSequences)
{
    struct Case
    {
        std::string text;
        std::vector<uint32_t> expected;
    };
    const Case cases[] = {
        { "Ab", { 'A', 'b' } },
        { "\xC3\xA7\xE2\x80\xA6\xF0\x9F\x98\x80", { 0xE7, 0x2026, 0x1F600 } },
        { "\x80" "A", { 1 } },                  // a stray continuation leads four bytes
        { "\xC3", { 0x03 } },                    // cut: the lead's bits alone
        { "\xE2\x80", { 0x80 } },                // cut after one continuation
        { "\xC3" "A", { 0xC1 } },                // any byte continues
        { "\xFF\xBF\xBF\xBF", { 0x7 << 18 | 0x3FFFF } },
        { "", {} },
    };
    for (const Case& c : cases)
        EXPECT_EQ(decodeUtf8(c.text), c.expected);
}

TEST(UpdaterText, LinesFitWithAnEllipsisOrNotAtAll)
{
    const UpdaterAssets& assets = updaterAssets(1);
    ASSERT_TRUE(assets.ready);
    const FontFace& bold = assets.bold;
    EXPECT_EQ(bold.unitsPerEm, 2048);
    const std::vector<uint32_t> cancel = decodeUtf8("Cancel");
    const float width = measureText(bold, 15, cancel);
    EXPECT_GT(width, 40.0f);
    EXPECT_NEAR(measureText(bold, 15, decodeUtf8("a b")) - measureText(bold, 15, decodeUtf8("ab"))
                    - measureText(bold, 15, decodeUtf8(" ")),
                0.0f, 1e-3f);

    EXPECT_EQ(fitCodePoints(bold, 15, cancel, 200), cancel);
    const std::vector<uint32_t> shortened = fitCodePoints(bold, 15, cancel, 20);
    ASSERT_FALSE(shortened.empty());
    ASSERT_LT(shortened.size(), cancel.size());
    EXPECT_EQ(shortened.back(), 0x2026u);
    EXPECT_TRUE(std::equal(shortened.begin(), shortened.end() - 1, cancel.begin()));
    EXPECT_LE(measureText(bold, 15, shortened), 20.0f);
    EXPECT_TRUE(fitCodePoints(bold, 15, cancel, 5).empty());

    // Drawn: whole in a wide box, inside the box when shortened, nothing when too narrow.
    for (const auto& [boxWidth, ink] : { std::pair{ 200, true }, { 20, true }, { 5, false } }) {
        Canvas canvas = blankCanvas(220, 30);
        drawTextLine(canvas, bold, 15, 1, "Cancel", 10, 0, boxWidth, 30, TextAlign::Left, rgbHex(0xFFFFFF), true);
        const auto [first, last] = inkColumns(canvas);
        EXPECT_EQ(first >= 0, ink) << boxWidth;
        if (ink) {
            EXPECT_LE(last, 10 + boxWidth) << boxWidth;
        }
    }
}

TEST(UpdaterText, BaselineCentresTheInkAboveIt)
{
    const FontFace& regular = updaterAssets(1).regular;
    // No ink above the baseline: the middle of the rectangle.
    EXPECT_EQ(lineBaseline(regular, 14, decodeUtf8("   "), 10, 21), 20);
    EXPECT_EQ(lineBaseline(regular, 14, {}, 0, 20), 10);
    const int32_t baseline = lineBaseline(regular, 14, decodeUtf8("Hx"), 0, 20);
    EXPECT_GT(baseline, 10);
    EXPECT_LT(baseline, 20);

    // Right and centre alignment land the ink at the box's right or middle.
    Canvas right = blankCanvas(200, 20);
    drawTextLine(right, regular, 14, 1, "Hi", 0, 0, 200, 20, TextAlign::Right, rgbHex(0xFFFFFF), false);
    EXPECT_GT(inkColumns(right).second, 190);
    Canvas centre = blankCanvas(200, 20);
    drawTextLine(centre, regular, 14, 1, "Hi", 0, 0, 200, 20, TextAlign::Center, rgbHex(0xFFFFFF), false);
    const auto [first, last] = inkColumns(centre);
    EXPECT_NEAR((first + last) / 2.0, 100.0, 3.0);
}

TEST(UpdaterText, HostileTextsStayInsideTheBuffer)
{
    const FontFace& regular = updaterAssets(2).regular;
    Canvas canvas = blankCanvas(64, 16);
    const std::string texts[] = {
        std::string(100000, 'W'),                         // far past the canvas
        "\xF4\x8F\xBF\xBF\xEE\x80\x80 \xFF\xFF",          // code points the font lacks
        "\xE2\x80",                                       // cut sequence
        std::string("\0\0a", 3),
    };
    for (const std::string& text : texts) {
        for (const bool fit : { true, false })
            drawTextLine(canvas, regular, 14, 2, text, -30, -8, 120, 40, TextAlign::Center, rgbHex(0xFFFFFF), fit);
    }
    EXPECT_EQ(canvas.pixels.size(), 64u * 16u * 4u);
    FontFace unloaded;
    drawTextLine(canvas, unloaded, 14, 1, "x", 0, 0, 10, 10, TextAlign::Left, rgbHex(0xFFFFFF), true);
    EXPECT_EQ(measureText(unloaded, 14, decodeUtf8("x")), 0.0f);
}

TEST(UpdaterText, FontsThatDoNotLoadAreRefused)
{
    FontFace face;
    const uint8_t junk[64] = { 0, 1, 0, 0 };
    EXPECT_FALSE(loadFontFace(junk, sizeof junk, face));
    EXPECT_FALSE(face.loaded);
    EXPECT_FALSE(loadFontFace(nullptr, 0, face));
    // A PNG is not a font.
    EXPECT_FALSE(loadFontFace(embeddedWordmarkPng().data(), embeddedWordmarkPng().size(), face));
    EXPECT_TRUE(loadFontFace(embeddedRegularFont().data(), embeddedRegularFont().size(), face));
}
