#include "updater/window/paintframe.h"

#include "updater/window/box.h"
#include "updater/window/layout.h"
#include "updater/window/text.h"
#include "updater/window/updaterassets.h"
#include "updater/window/windowtexts.h"

#include <algorithm>
#include <cmath>

namespace qen::updater {

namespace {

constexpr Rgb Text = rgbHex(0xF1EFE4);
constexpr Rgb MutedText = rgbHex(0xA9B5AA);
constexpr Rgb CardBorder = rgbHex(0x4D6E60);
constexpr Rgb Highlight = rgbHex(0x86A898);
constexpr Rgb DimBorder = rgbHex(0x20352E);
constexpr Rgb Accent = rgbHex(0xFB7B28);
constexpr Rgb AccentLight = rgbHex(0xFF9250);
constexpr Rgb AccentDark = rgbHex(0xE0640F);
constexpr Rgb AccentBorder = rgbHex(0xA53E00);
constexpr Rgb Error = rgbHex(0xFC5855);
constexpr Rgb EmptyCell = rgbHex(0x0E2219);
constexpr Rgb CardBottom = rgbHex(0x010C08);
constexpr Rgb Black = rgbHex(0x000000);

constexpr int32_t BarCells = 48;

uint8_t roundByte(float value)
{
    return nearestByte(value);
}

float clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// The card's own colour: the banner darkened behind the wordmark and faded
// into the body above the banner's foot, then a gradient to the bottom.
Rgb cardPixel(const FloatImage& banner, int32_t i, int32_t j, int32_t a)
{
    const float fa = static_cast<float>(a);
    if (j >= 120 * a) {
        const float t = static_cast<float>(j - 120 * a) / (180.0f * fa);
        if (t < 0.0f)
            return { 9, 26, 20 };
        if (t > 1.0f)
            return { 1, 12, 8 };
        return { roundByte(9.0f - 8.0f * t), roundByte(26.0f - 14.0f * t), roundByte(20.0f - 12.0f * t) };
    }
    float c[3] = { 0.0f, 0.0f, 0.0f };
    if (i < banner.width && j < banner.height) {
        const float* p = &banner.pixels[(static_cast<size_t>(j) * static_cast<size_t>(banner.width) + static_cast<size_t>(i)) * 4];
        c[0] = p[0];
        c[1] = p[1];
        c[2] = p[2];
    }
    const float dx = (static_cast<float>(i) - 150.0f * fa) / (200.0f * fa);
    const float dy = (static_cast<float>(j) - 38.0f * fa) / (52.0f * fa);
    const float v = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy)) * 0.82f;
    const float behind[3] = { 1.0f, 12.0f, 8.0f };
    for (int k = 0; k < 3; ++k)
        c[k] = c[k] + (behind[k] - c[k]) * v;

    const float t = (static_cast<float>(j) / (120.0f * fa) - 0.38f) / 0.62f;
    const float s = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t * t * (3.0f - 2.0f * t));
    const float top[3] = { 9.0f, 26.0f, 20.0f };
    for (int k = 0; k < 3; ++k)
        c[k] = c[k] + (top[k] - c[k]) * s;
    return { roundByte(c[0]), roundByte(c[1]), roundByte(c[2]) };
}

// Black over the freshly cleared canvas: the colour stays 0 and the alpha
// is what blending at coverage u into 0 gives.
void paintShadow(Canvas& canvas, const std::vector<float>& mask)
{
    const size_t count = std::min(mask.size(), canvas.pixels.size() / 4);
    uint8_t* pixels = canvas.pixels.data();
    for (size_t n = 0; n < count; ++n) {
        const float u = mask[n] * 0.62f;
        if (u > 0.0f)
            pixels[n * 4 + 3] = nearestByte(255.0f * (u > 1.0f ? 1.0f : u));
    }
}

void paintWordmark(Canvas& canvas, const FloatImage& wordmark, const Rect& card, int32_t a)
{
    if (wordmark.width < 1 || wordmark.height < 1)
        return;
    // The transparent margin left of the ink, so the ink lines up with the text.
    int32_t margin = -1;
    for (int32_t y = 0; y < wordmark.height; ++y) {
        for (int32_t x = 0; x < wordmark.width && (margin < 0 || x < margin); ++x) {
            if (wordmark.pixels[(static_cast<size_t>(y) * static_cast<size_t>(wordmark.width) + static_cast<size_t>(x)) * 4 + 3] > 24.0f) {
                margin = x;
                break;
            }
        }
    }
    if (margin < 0)
        margin = 0;
    const int32_t left = card.left + 24 * a - margin;
    const int32_t top = card.top + 20 * a;
    for (int32_t y = 0; y < wordmark.height; ++y) {
        for (int32_t x = 0; x < wordmark.width; ++x) {
            const float* p = &wordmark.pixels[(static_cast<size_t>(y) * static_cast<size_t>(wordmark.width) + static_cast<size_t>(x)) * 4];
            const float alpha = p[3] / 255.0f;
            if (!(alpha > 0.0f))
                continue;
            const Rgb colour{ roundByte(p[0] / alpha), roundByte(p[1] / alpha), roundByte(p[2] / alpha) };
            canvas.blend(left + x, top + y, colour, alpha);
        }
    }
}

void paintCloseBox(Canvas& canvas, const Rect& box, const FrameInput& input, int32_t a)
{
    BoxStyle style;
    if (input.pressedClose) {
        style = { CardBorder, rgbHex(0x0A1712), Black, 0.0f, 0.95f };
    } else if (input.hoverClose) {
        style = { CardBorder, rgbHex(0x20382D), Black, 0.0f, 0.95f };
    } else {
        style = { DimBorder, CardBottom, Black, 0.0f, 0.72f };
    }
    const float fa = static_cast<float>(a);
    paintBox(canvas, box.left, box.top, box.width, box.height, 4.0f * fa, a, style);

    const float cx = static_cast<float>(box.left) + static_cast<float>(box.width) * 0.5f;
    const float cy = static_cast<float>(box.top) + static_cast<float>(box.height) * 0.5f;
    for (int32_t y = box.top; y < box.top + box.height; ++y) {
        for (int32_t x = box.left; x < box.left + box.width; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - cx;
            const float dy = static_cast<float>(y) + 0.5f - cy;
            if (std::fabs(dx) > 5.9f * fa || std::fabs(dy) > 5.9f * fa)
                continue;
            const float d = std::min(std::fabs(dx + dy), std::fabs(dx - dy));
            canvas.blend(x, y, Text, clamp01(0.9f * fa - d * 0.70710677f + 0.5f));
        }
    }
}

void paintBar(Canvas& canvas, const ProgressState& state, const Rect& bar, int32_t frameCounter, int32_t a)
{
    const Rgb fill = state.phase == 4 ? Error : Accent;
    for (int32_t k = 0; k < BarCells; ++k) {
        const int32_t left = bar.left + 9 * a * k;
        const float g = barCellIntensity(state, frameCounter, k);
        for (int32_t y = bar.top; y < bar.top + 10 * a; ++y) {
            for (int32_t x = left; x < left + 7 * a; ++x) {
                if (x < 0 || y < 0 || x >= canvas.width || y >= canvas.height)
                    continue;
                uint8_t* p = &canvas.pixels[(static_cast<size_t>(y) * static_cast<size_t>(canvas.width) + static_cast<size_t>(x)) * 4];
                p[0] = EmptyCell.r;
                p[1] = EmptyCell.g;
                p[2] = EmptyCell.b;
                p[3] = 255;
                if (g > 0.0f)
                    canvas.blend(x, y, y < bar.top + a ? AccentLight : fill, g);
            }
        }
    }
}

struct ButtonLook
{
    BoxStyle box;
    Rgb label;
};

ButtonLook buttonLook(const LayoutButton& button, const FrameInput& input)
{
    const bool hovered = input.hoverId == static_cast<int32_t>(button.id);
    const bool pressed = input.pressedId == static_cast<int32_t>(button.id);
    if (!button.enabled)
        return { { DimBorder, rgbHex(0x0B1A14), Black, 0.0f, 1.0f }, rgbHex(0x5D7368) };
    if (button.primary) {
        Rgb fill = Accent;
        if (hovered)
            fill = pressed ? AccentDark : AccentLight;
        return { { AccentBorder, fill, AccentLight, 0.55f, 1.0f }, rgbHex(0x1A0C04) };
    }
    Rgb border = CardBorder;
    Rgb fill = rgbHex(0x16291F);
    if (hovered) {
        border = Highlight;
        fill = pressed ? rgbHex(0x0A1712) : rgbHex(0x20382D);
    }
    return { { border, fill, Highlight, 0.14f, 1.0f }, Text };
}

} // namespace

float barCellIntensity(const ProgressState& state, int32_t frameCounter, int32_t cell)
{
    const float k = static_cast<float>(cell);
    const bool sized = state.total > 0;
    switch (state.phase) {
    case 1:
    case 4:
        if (sized) {
            const double fraction = std::min(static_cast<double>(state.done) / static_cast<double>(state.total), 1.0);
            return clamp01(static_cast<float>(fraction * BarCells) - k);
        }
        if (state.phase == 4)
            return 0.0f;
        [[fallthrough]];
    case 0:
    case 2: {
        const double p = std::fmod(static_cast<double>(frameCounter) * 0.5, 58.0);
        const double d = p - static_cast<double>(cell);
        return d >= 0.0 && d < 9.0 ? static_cast<float>(std::pow(1.0 - d / 9.0, 1.1)) : 0.0f;
    }
    case 3: return 1.0f;
    default: return 0.0f;
    }
}

bool paintFrame(const ProgressState& state, const FrameInput& input, Canvas& canvas)
{
    const int32_t a = clampScale(input.scale);
    const UpdaterAssets& assets = updaterAssets(a);
    if (!assets.ready)
        return false;
    const WindowLayout layout = layoutWindow(state, static_cast<uint32_t>(a));
    canvas.clear(layout.width, layout.height);
    const float fa = static_cast<float>(a);

    paintShadow(canvas, assets.shadowMask);

    const Rect& card = layout.card;
    if (card.width >= 1 && card.height >= 1) {
        const BoxStyle style{ CardBorder, CardBottom, Highlight, 0.16f, 1.0f };
        paintBox(canvas, card.left, card.top, card.width, card.height, 8.0f * fa, a, style,
                 [&](int32_t i, int32_t j) { return cardPixel(assets.bannerScaled, i, j, a); });
    }
    paintWordmark(canvas, assets.wordmarkScaled, card, a);
    paintCloseBox(canvas, layout.closeBox, input, a);

    const Rect& status = layout.statusRect;
    drawTextLine(canvas, assets.bold, 20.0f, a, statusText(state), status.left, status.top, status.width, status.height,
                 TextAlign::Left, Text, true);
    const Rect& detail = layout.detailRect;
    drawTextLine(canvas, assets.regular, 14.0f, a, detailText(state), detail.left, detail.top, detail.width,
                 detail.height, TextAlign::Left, MutedText, true);

    if (state.phase != 5)
        paintBar(canvas, state, layout.barRect, input.frameCounter, a);

    const Rect& stats = layout.statsRect;
    const Rect& percent = layout.percentRect;
    if (state.phase == 1) {
        std::string text = formatProgress(state.language, state.done, state.total);
        if (state.speed > 0.0)
            text += " \xC2\xB7 " + formatSpeed(state.language, state.speed);
        drawTextLine(canvas, assets.regular, 14.0f, a, text, stats.left, stats.top, stats.width, stats.height,
                     TextAlign::Left, MutedText, true);
        if (state.total > 0)
            drawTextLine(canvas, assets.bold, 14.0f, a, formatPercent(state.done, state.total), percent.left,
                         percent.top, percent.width, percent.height, TextAlign::Right, Text, true);
    } else if (state.phase == 4 && state.done > 0 && state.total > 0) {
        drawTextLine(canvas, assets.regular, 14.0f, a, formatProgress(state.language, state.done, state.total),
                     stats.left, stats.top, stats.width, stats.height, TextAlign::Left, MutedText, true);
    }

    for (const LayoutButton& button : layout.buttons) {
        const ButtonLook look = buttonLook(button, input);
        if (button.width > 0 && button.height > 0)
            paintBox(canvas, button.left, button.top, button.width, button.height, 4.0f * fa, a, look.box);
        drawTextLine(canvas, assets.bold, 15.0f, a, button.label, button.left, button.top, button.width, button.height,
                     TextAlign::Center, look.label, false);
    }
    return true;
}

} // namespace qen::updater
