#include "updater/window/embeddedassets.h"
#include "updater/window/layout.h"
#include "updater/window/paintframe.h"
#include "updater/window/updaterassets.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cstdio>
#include <filesystem>

using namespace qen::updater;

namespace {

ProgressState phaseState(uint32_t phase)
{
    ProgressState state;
    state.phase = phase;
    switch (phase) {
    case 0: state.status = "updater.checking"; state.language = "en"; break;
    case 1:
        state.status = "updater.downloading";
        state.language = "pt-BR";
        state.done = 12900000;
        state.total = 47800000;
        state.speed = 1572864;
        break;
    case 2: state.status = "updater.installing"; state.language = "es"; break;
    case 3: state.status = "updater.uptodate"; state.language = "pl"; break;
    case 4:
        state.status = "updater.error.title";
        state.detail = "updater.error.http";
        state.language = "en";
        state.done = 3000000;
        state.total = 47800000;
        break;
    default:
        state.status = "updater.required.title";
        state.detail = "updater.required.body";
        state.language = "pt-BR";
        break;
    }
    return state;
}

uint64_t fnv1a(const std::vector<uint8_t>& bytes)
{
    uint64_t hash = 1469598103934665603ull;
    for (const uint8_t b : bytes) {
        hash ^= b;
        hash *= 1099511628211ull;
    }
    return hash;
}

const uint8_t* pixelAt(const Canvas& canvas, int32_t x, int32_t y)
{
    return &canvas.pixels[(static_cast<size_t>(y) * static_cast<size_t>(canvas.width) + static_cast<size_t>(x)) * 4];
}

bool hasColour(const Canvas& canvas, int32_t x, int32_t y, uint32_t hex)
{
    const uint8_t* p = pixelAt(canvas, x, y);
    const Rgb c = rgbHex(hex);
    return p[0] == c.r && p[1] == c.g && p[2] == c.b && p[3] == 255;
}

// For review: straight alpha, beside the test binary.
void writeReviewPng(const Canvas& canvas, const std::string& name)
{
    std::vector<uint8_t> straight = canvas.pixels;
    for (size_t n = 0; n < straight.size(); n += 4) {
        const uint8_t alpha = straight[n + 3];
        for (int k = 0; k < 3 && alpha > 0; ++k)
            straight[n + k] = static_cast<uint8_t>(std::min(255, straight[n + k] * 255 / alpha));
    }
    const std::filesystem::path folder = std::filesystem::path(QEN_TEST_BINARY_DIR) / "updater-frames";
    std::filesystem::create_directories(folder);
    stbi_write_png_compression_level = 1; // review copies: quick over small
    stbi_write_png((folder / name).c_str(), canvas.width, canvas.height, 4, straight.data(), canvas.width * 4);
}

} // namespace

TEST(UpdaterFrame, EveryPhaseAtEveryScaleHasItsFrame)
{
    // These belong to the embedded fonts and pictures: a change of either
    // changes them. The review PNGs show what each one looks like.
    const uint64_t expected[6][4] = {
        { 0x9c1e396010fe53fcull, 0x3f7ee02e81815ebeull, 0x60775b0b52e5d12dull, 0x546e342057b487d0ull },
        { 0xe961e7168b9199a2ull, 0xb5d3fbe1700a2077ull, 0xcb886d04dd298a4aull, 0xea3cda9620d4c262ull },
        { 0xbdaf2afff1441997ull, 0x2332d2e75e998aa8ull, 0x159318de0beb72e1ull, 0xf57921877de77553ull },
        { 0x9e95391580955223ull, 0x1e6d94872f37f9ecull, 0x5be6cba76b64e46cull, 0x805d7dad8a5e30fbull },
        { 0x90199d1554822141ull, 0x3815bc9a6fc98523ull, 0x530d4d502b208525ull, 0xcfd7fd7175c1fd7cull },
        { 0x47f9419eaf672618ull, 0xc2900ea5b1b6c1d8ull, 0x15ca19c8c0982016ull, 0xb2b65620a6c03567ull },
    };
    // Scale first: the asset cache holds the scaled data of one scale.
    for (int32_t a = 1; a <= 4; ++a) {
        for (uint32_t phase = 0; phase <= 5; ++phase) {
            const ProgressState state = phaseState(phase);
            FrameInput input;
            input.scale = a;
            input.frameCounter = 10;
            Canvas canvas;
            ASSERT_TRUE(paintFrame(state, input, canvas));
            ASSERT_EQ(canvas.width, 504 * a);
            ASSERT_EQ(canvas.height, 324 * a);
            writeReviewPng(canvas, "phase" + std::to_string(phase) + "-scale" + std::to_string(a) + ".png");
            const uint64_t hash = fnv1a(canvas.pixels);
            EXPECT_EQ(hash, expected[phase][a - 1]) << "phase " << phase << " scale " << a << ": 0x" << std::hex << hash
                                                    << "ull";

            const WindowLayout layout = layoutWindow(state, static_cast<uint32_t>(a));
            // Outside the card only the shadow: never opaque.
            EXPECT_LT(pixelAt(canvas, 2 * a, 2 * a)[3], 255);
            EXPECT_EQ(pixelAt(canvas, 0, 0)[3], 0);
            // The card's body is opaque and dark.
            EXPECT_EQ(pixelAt(canvas, 30 * a, 300 * a)[3], 255);
            EXPECT_LT(pixelAt(canvas, 30 * a, 300 * a)[1], 40);
            // The banner is not the plain gradient at its top right.
            const uint8_t* sky = pixelAt(canvas, 400 * a, 20 * a);
            EXPECT_EQ(sky[3], 255);
            EXPECT_GT(sky[0] + sky[1] + sky[2], 40);
            // The bar, unless the phase has none.
            const Rect& bar = layout.barRect;
            if (phase == 5) {
                EXPECT_FALSE(hasColour(canvas, bar.left + 3 * a, bar.top + 5 * a, 0x0E2219));
            } else if (phase == 3) {
                EXPECT_TRUE(hasColour(canvas, bar.left + 3 * a, bar.top + 5 * a, 0xFB7B28));
            } else if (phase == 4) {
                EXPECT_TRUE(hasColour(canvas, bar.left + 3 * a, bar.top + 5 * a, 0xFC5855));
            }
            // Each button's fill just inside its border.
            for (const LayoutButton& b : layout.buttons) {
                const uint8_t* fill = pixelAt(canvas, b.left + 4 * a, b.top + b.height / 2);
                EXPECT_EQ(fill[3], 255);
                if (b.primary && b.enabled) {
                    EXPECT_TRUE(hasColour(canvas, b.left + 4 * a, b.top + b.height / 2, 0xFB7B28));
                }
                if (!b.enabled) {
                    EXPECT_TRUE(hasColour(canvas, b.left + 4 * a, b.top + b.height / 2, 0x0B1A14));
                }
            }
        }
    }
}

TEST(UpdaterFrame, HoverChangesOnlyTheButtonsFillAndALeftPressLooksAtRest)
{
    const ProgressState state = phaseState(4);
    FrameInput rest;
    Canvas atRest;
    ASSERT_TRUE(paintFrame(state, rest, atRest));

    FrameInput hover = rest;
    hover.hoverId = static_cast<int32_t>(UiRequest::Retry);
    Canvas hovered;
    ASSERT_TRUE(paintFrame(state, hover, hovered));

    const LayoutButton retry = layoutWindow(state, 1).buttons.back();
    ASSERT_EQ(retry.id, static_cast<uint32_t>(UiRequest::Retry));
    EXPECT_TRUE(hasColour(atRest, retry.left + 4, retry.top + 18, 0xFB7B28));
    EXPECT_TRUE(hasColour(hovered, retry.left + 4, retry.top + 18, 0xFF9250));
    size_t changed = 0;
    for (int32_t y = 0; y < atRest.height; ++y) {
        for (int32_t x = 0; x < atRest.width; ++x) {
            if (std::equal(pixelAt(atRest, x, y), pixelAt(atRest, x, y) + 4, pixelAt(hovered, x, y)))
                continue;
            ++changed;
            EXPECT_TRUE(x >= retry.left && x < retry.left + retry.width && y >= retry.top
                        && y < retry.top + retry.height)
                << x << "," << y;
        }
    }
    EXPECT_GT(changed, 0u);

    FrameInput pressed = hover;
    pressed.pressedId = hover.hoverId;
    Canvas down;
    ASSERT_TRUE(paintFrame(state, pressed, down));
    EXPECT_TRUE(hasColour(down, retry.left + 4, retry.top + 18, 0xE0640F));

    pressed.hoverId = 0;
    Canvas left;
    ASSERT_TRUE(paintFrame(state, pressed, left));
    EXPECT_EQ(left.pixels, atRest.pixels);

    // The close box has its own looks.
    FrameInput close = rest;
    close.hoverClose = true;
    Canvas closeHovered;
    ASSERT_TRUE(paintFrame(state, close, closeHovered));
    EXPECT_NE(closeHovered.pixels, atRest.pixels);
}

TEST(UpdaterFrame, OddInputsStillGiveAFrame)
{
    ProgressState state = phaseState(1);
    FrameInput input;
    input.scale = 0;
    Canvas canvas;
    ASSERT_TRUE(paintFrame(state, input, canvas));
    EXPECT_EQ(canvas.width, 504);
    input.scale = 1000;
    ASSERT_TRUE(paintFrame(state, input, canvas));
    EXPECT_EQ(canvas.width, 504 * 4);

    // A phase past the last: checking texts, an empty bar, no buttons.
    state = ProgressState{};
    state.phase = 42;
    state.language = "en";
    state.status = std::string(5000, 'x');
    state.detail = "updater.\xFF\xFE\x80 " + std::string(100000, 'W');
    input = FrameInput{};
    input.frameCounter = -7;
    input.hoverId = -1;
    ASSERT_TRUE(paintFrame(state, input, canvas));
    const WindowLayout layout = layoutWindow(state, 1);
    EXPECT_TRUE(layout.buttons.empty());
    EXPECT_TRUE(hasColour(canvas, layout.barRect.left + 3, layout.barRect.top + 5, 0x0E2219));
    // Unknown size while downloading: the moving light, bytes alone.
    state.phase = 1;
    state.done = 99;
    state.total = 0;
    state.speed = -1;
    ASSERT_TRUE(paintFrame(state, input, canvas));
}

TEST(UpdaterFrame, AssetsThatDoNotDecodeLeaveTheCanvasAlone)
{
    static const uint8_t junk[] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 };
    const std::span<const uint8_t> bad(junk, sizeof junk);
    for (int part = 0; part < 4; ++part) {
        AssetBytes bytes = embeddedAssetBytes();
        std::span<const uint8_t>* parts[] = { &bytes.regularFont, &bytes.boldFont, &bytes.wordmarkPng, &bytes.bannerPng };
        *parts[part] = bad;
        resetUpdaterAssets(bytes);

        Canvas canvas;
        canvas.clear(3, 2);
        canvas.pixels[5] = 77;
        const std::vector<uint8_t> before = canvas.pixels;
        FrameInput input;
        input.scale = 2;
        EXPECT_FALSE(paintFrame(phaseState(4), input, canvas)) << part;
        EXPECT_EQ(canvas.width, 3);
        EXPECT_EQ(canvas.pixels, before);
        EXPECT_FALSE(updaterAssets(2).ready);

        const WindowLayout layout = layoutWindow(phaseState(4), 2);
        ASSERT_EQ(layout.buttons.size(), 3u);
        for (const LayoutButton& b : layout.buttons)
            EXPECT_EQ(b.width, 192);
        EXPECT_EQ(layout.buttons[0].left, 936 - 3 * 192 - 2 * 24);
    }
    resetUpdaterAssets(embeddedAssetBytes());
    EXPECT_TRUE(updaterAssets(1).ready);
}
