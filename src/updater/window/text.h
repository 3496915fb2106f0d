#pragma once

#include "updater/window/canvas.h"

#include <stb_truetype.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qen::updater {

struct FontFace
{
    stbtt_fontinfo info{};
    int32_t unitsPerEm = 0;
    bool loaded = false;
};

// Font 0 of TrueType or OpenType data (a collection gives its first font);
// false unless "H" and "x" both have ink above the baseline. The data must
// outlive the face.
bool loadFontFace(const uint8_t* data, size_t size, FontFace& face);

enum class TextAlign : int32_t { Left = 0, Center = 1, Right = 2 };

// Lenient: never fails, a cut sequence keeps the bits it has.
std::vector<uint32_t> decodeUtf8(const std::string& text);

float measureText(const FontFace& face, float pixelSize, const std::vector<uint32_t>& codePoints);

// The code points that fit the width: all of them, or a prefix followed by
// the ellipsis; none when not even the ellipsis fits.
std::vector<uint32_t> fitCodePoints(const FontFace& face, float pixelSize, std::vector<uint32_t> codePoints, float width);

// The baseline that centres the line's ink above it in the rectangle.
int32_t lineBaseline(const FontFace& face, float pixelSize, const std::vector<uint32_t>& codePoints, int32_t top,
                     int32_t height);

// One line in the rectangle: the ink above the baseline centred vertically;
// with `fit`, shortened with an ellipsis to the width, or nothing at all.
void drawTextLine(Canvas& canvas, const FontFace& face, float size, int32_t scale, const std::string& text,
                  int32_t left, int32_t top, int32_t width, int32_t height, TextAlign align, Rgb colour, bool fit);

} // namespace qen::updater
