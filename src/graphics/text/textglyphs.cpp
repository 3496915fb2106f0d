#include "graphics/text/textglyphs.h"

#include "graphics/text/codepages.h"

#include <algorithm>
#include <string>

namespace textglyphs {

const uint32_t ExtraGlyphChars[21] = { 0x0192, 0x02C6, 0x02DC, 0x2013, 0x2014, 0x2018, 0x2019, 0x201A, 0x201C, 0x201D, 0x201E,
                                       0x2020, 0x2021, 0x2022, 0x2026, 0x2030, 0x2039, 0x203A, 0x20AC, 0x2122, 0xFFFD };

bool isZeroWidth(uint32_t codePoint)
{
    return (codePoint >= 0x200B && codePoint <= 0x200F) || codePoint == 0x2060 || codePoint == 0xFEFF;
}

uint16_t glyphIndex(uint32_t codePoint)
{
    if (codePoint < DirectGlyphs)
        return static_cast<uint16_t>(codePoint);
    if (isZeroWidth(codePoint))
        return 0;
    const uint32_t* end = std::end(ExtraGlyphChars);
    const uint32_t* it = std::lower_bound(std::begin(ExtraGlyphChars), end, codePoint);
    if (it != end && *it == codePoint)
        return static_cast<uint16_t>(DirectGlyphs + (it - std::begin(ExtraGlyphChars)));
    return ReplacementGlyph;
}

uint32_t glyphChar(uint16_t glyph)
{
    if (glyph < DirectGlyphs)
        return glyph;
    return glyph < GlyphCount ? ExtraGlyphChars[glyph - DirectGlyphs] : ReplacementChar;
}

void appendUtf8(std::string& out, uint32_t codePoint)
{
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | codePoint >> 6);
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | codePoint >> 12);
        out += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | codePoint >> 18);
        out += static_cast<char>(0x80 | (codePoint >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

}

uint32_t decodeUtf8Char(const char* p, const char* end, int& length)
{
    if (p >= end) {
        length = 0;
        return 0;
    }
    const auto lead = static_cast<uint8_t>(*p);
    length = 1;
    if (lead < 0x80)
        return lead;
    if (lead >= 0xC2 && lead <= 0xF4) {
        const int n = lead <= 0xDF ? 2 : lead <= 0xEF ? 3 : 4;
        if (end - p >= n) {
            uint32_t codePoint = lead & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
            bool valid = true;
            for (int i = 1; i < n && valid; ++i) {
                const auto next = static_cast<uint8_t>(p[i]);
                valid = (next & 0xC0) == 0x80;
                codePoint = codePoint << 6 | (next & 0x3F);
            }
            if (valid && n == 3)
                valid = codePoint >= 0x800 && (codePoint < 0xD800 || codePoint > 0xDFFF);
            if (valid && n == 4)
                valid = codePoint >= 0x10000 && codePoint <= 0x10FFFF;
            if (valid) {
                length = n;
                return codePoint;
            }
        }
    }
    if (lead <= 0x9F && codepages::Cp1252High[lead - 0x80])
        return codepages::Cp1252High[lead - 0x80];
    return lead;
}

int utf8CharLength(const std::string& text, int index)
{
    if (index < 0 || static_cast<size_t>(index) >= text.size())
        return 0;
    int length = 1;
    decodeUtf8Char(text.data() + index, text.data() + text.size(), length);
    return length;
}

void decodeTextGlyphs(std::string_view text, std::vector<uint16_t>& codes)
{
    codes.resize(text.size());
    const char* begin = text.data();
    const char* end = begin + text.size();
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<uint8_t>(text[i]);
        if (lead < 0x80) {
            codes[i++] = lead;
            continue;
        }
        int length = 1;
        codes[i] = textglyphs::glyphIndex(decodeUtf8Char(begin + i, end, length));
        for (int k = 1; k < length; ++k)
            codes[i + k] = 0;
        i += length;
    }
}
