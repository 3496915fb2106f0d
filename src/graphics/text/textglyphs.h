#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Text bytes are UTF-8; a byte that starts no valid sequence is read as a
// Windows-1252 character (0x80-0x9F) or the Latin-1 character of its value.
namespace textglyphs {

constexpr uint16_t GlyphCount = 405;
constexpr uint16_t DirectGlyphs = 384;
constexpr uint16_t ReplacementGlyph = 404;
constexpr uint32_t ReplacementChar = 0xFFFD;

// Code points of glyphs 384..404, ascending.
extern const uint32_t ExtraGlyphChars[21];

bool isZeroWidth(uint32_t codePoint);
// Glyph index of a code point: 0 for the zero-width characters, 404 for
// every character without a glyph of its own.
uint16_t glyphIndex(uint32_t codePoint);
// The code point a glyph index draws.
uint32_t glyphChar(uint16_t glyph);
// Appends the UTF-8 form of a code point.
void appendUtf8(std::string& out, uint32_t codePoint);

}

// One glyph code per byte: the glyph index at a character's first byte, 0 at
// its further bytes. Reuses the vector's storage.
void decodeTextGlyphs(std::string_view text, std::vector<uint16_t>& codes);

// Code point of the character at p and its length in bytes; never reads at
// or past end (nothing there gives 0 and length 0).
uint32_t decodeUtf8Char(const char* p, const char* end, int& length);

// Bytes of the character that starts at index; 0 outside the text.
int utf8CharLength(const std::string& text, int index);
