// Outside bytes as a bitmap font description beside a small glyph sheet,
// imported through the font manager; a font that loads measures and wraps
// a text.
#include "../tests/graphics/imagefixtures.h"
#include "app/core/eventdispatcher.h"
#include "fuzzfolder.h"
#include "graphics/text/fontmanager.h"
#include "graphics/textures/texturemanager.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// 16 x 14 cells of 8 x 10 pixels, each with a little ink of its own width.
std::string glyphSheet()
{
    constexpr int Width = 16 * 8, Height = 14 * 10;
    fixtures::Bytes rgba(static_cast<size_t>(Width) * Height * 4, 0);
    for (int k = 0; k < 16 * 14; ++k) {
        const int x0 = 8 * (k % 16), y0 = 10 * (k / 16);
        for (int x = 0; x < 1 + k % 7; ++x)
            rgba[(static_cast<size_t>(y0 + k % 9) * Width + x0 + x) * 4 + 3] = 255;
    }
    const fixtures::Bytes png = fixtures::rgbaPng(Width, Height, rgba);
    return std::string(png.begin(), png.end());
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        fuzzing::Folder::get().write("fonts/sheet.png", glyphSheet());
        g_mainDispatcher.shutdown();
        g_textures.init();
        return true;
    }();
    (void)ready;

    fuzzing::Folder::get().write("fonts/fuzz.kvfont", data, size);
    if (g_fonts.importFont("/fonts/fuzz")) {
        for (const auto& font : g_fonts.getFonts()) {
            (void)font->calculateTextRectSize("Fuzzy text\n\xC3\xA9\xE2\x82\xAC ~");
            (void)font->wrapText("wrapping a line of some words", 30, nullptr);
        }
    }
    g_fonts.clearFonts();
    g_textures.clearCache();
    return 0;
}
