#include "graphics/text/textglyphs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(TextGlyphs, DecodesOneCodePerByte)
{
    struct Row
    {
        std::string bytes;
        std::vector<uint16_t> codes;
    };
    const Row rows[] = {
        { "A\t", { 65, 9 } },
        { "\xC3\xA9", { 233, 0 } },
        { "\x80", { 402 } },                       // Windows-1252 €
        { "\x81", { 129 } },                       // undefined in Windows-1252
        { "\xE9", { 233 } },                       // Latin-1 é
        { "\xE2\x80\x94", { 388, 0, 0 } },         // em dash
        { "\xE2\x80\x8B", { 0, 0, 0 } },           // zero-width space
        { "\xEF\xBB\xBF", { 0, 0, 0 } },           // BOM
        { "\xE4\xB8\xAD", { 404, 0, 0 } },         // no glyph of its own
        { "\xEF\xBF\xBD", { 404, 0, 0 } },
        { "\xE0\x80\x80", { 224, 402, 402 } },     // overlong
        { "\xED\xA0\x80", { 237, 160, 402 } },     // surrogate: í, a Latin-1 stray byte, €
        { "\xF4\x90\x80\x80", { 244, 144, 402, 402 } }, // above U+10FFFF
        { "\xF0\x9F\x98", { 240, 376, 386 } },     // cut-off four bytes: Ÿ (0x9F), ˜ (0x98)
        { "\xC3", { 195 } },                       // cut-off two bytes
        { "\xC0\xAF", { 192, 175 } },              // never a lead
        { "\xF0\x9F\x98\x80", { 404, 0, 0, 0 } },
        { "\xC5\x9A\xC6\x92", { 346, 0, 384, 0 } },
    };
    std::vector<uint16_t> codes(8, 7); // stale contents must not leak through
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.bytes));
        decodeTextGlyphs(row.bytes, codes);
        EXPECT_EQ(codes, row.codes);
    }
    decodeTextGlyphs("", codes);
    EXPECT_TRUE(codes.empty());
}

TEST(TextGlyphs, GlyphIndexTable)
{
    for (uint16_t g = 0; g < textglyphs::GlyphCount; ++g) {
        const uint32_t c = textglyphs::glyphChar(g);
        EXPECT_EQ(textglyphs::glyphIndex(c), g == 0 ? 0 : g) << g;
    }
    for (uint32_t c : { 0x200Bu, 0x200Fu, 0x2060u, 0xFEFFu })
        EXPECT_EQ(textglyphs::glyphIndex(c), 0) << c;
    for (uint32_t c : { 0x180u, 0x2012u, 0x2123u, 0x10FFFFu })
        EXPECT_EQ(textglyphs::glyphIndex(c), 404) << c;
}
