// Feeds arbitrary text to layout, rect building and wrapping on a font with
// filled tables; the first byte picks alignment, the second the wrap width.
#include "graphics/text/bitmapfont.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const BitmapFontPtr font = [] {
        auto f = std::make_shared<BitmapFont>("fuzz");
        f->setGlyphHeight(12);
        f->setGlyphSpacing(Size(1, 1));
        f->setTexture(std::make_shared<Texture>());
        for (int g = 32; g < BitmapFont::GlyphCount; ++g)
            f->setGlyph(g, Rect(g % 16 * 12, g / 16 * 12, 3 + g % 7, 12), Size(3 + g % 7, 12), Point(0, g % 3 - 1), 3 + g % 7, g % 11 != 0);
        f->resolveGlyphFallbacks();
        return f;
    }();
    if (size < 2)
        return 0;
    const auto align = static_cast<Fw::AlignmentFlag>(data[0] & 0x3F);
    const int width = data[1] - 16;
    const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);

    std::vector<Point> positions;
    Size box;
    font->calculateGlyphsPositions(text, align, positions, &box);
    if (positions.size() < text.size() || box.height < 12)
        __builtin_trap();
    const auto coords = std::make_shared<CoordsBuffer>();
    font->fillTextCoords(coords, text, box, align, Rect(0, 0, 200, 60), positions);
    if (coords->getVertexArray().vertexCount() != coords->getTextureCoordArray().vertexCount())
        __builtin_trap();

    const TextWrapOptions options{ data[0] >> 6 & 1, data[0] >> 6 & 2, (data[0] >> 7) * 2 };
    BitmapFont::ColorRuns runs{ { 0, Color() }, { static_cast<int>(text.size() / 2), Color(255, 0, 0) } };
    const std::string wrapped = font->wrapText(text, width, &options, &runs);
    if (width <= 0 && wrapped != text)
        __builtin_trap();
    font->getMissingGlyphs(text);
    return 0;
}
