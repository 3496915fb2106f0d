// Outside bytes as a TrueType file, loaded through the font manager as a
// script would load it (the first byte picks size, stroke, hinting and
// anti-aliasing), then a text measured and wrapped in the font made.
#include "app/core/eventdispatcher.h"
#include "fuzzfolder.h"
#include "graphics/text/fontmanager.h"
#include "graphics/textures/texturemanager.h"
#include "graphics/text/ttfloader.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        fuzzing::Folder::get();
        // No GL here: work for the main thread would only pile up.
        g_mainDispatcher.shutdown();
        g_textures.init();
        TTFLoader::init();
        return true;
    }();
    (void)ready;
    if (size < 1)
        return 0;

    fuzzing::Folder::get().write("fonts/fuzz.ttf", data + 1, size - 1);
    TTFOptions options;
    options.size = 6 + (data[0] & 15) * 2;
    options.strokeWidth = (data[0] >> 4) & 3;
    options.hinting = static_cast<TTFHinting>(((data[0] >> 6) & 1) * 2);
    options.antialias = !(data[0] & 0x80);
    const std::string name = g_fonts.importTTF("/fonts/fuzz.ttf", options, "fuzz");
    if (!name.empty()) {
        const BitmapFontPtr font = g_fonts.getFont(name);
        if (font) {
            (void)font->calculateTextRectSize("The quick brown fox\njumps \xC3\xA9 \xE2\x82\xAC");
            (void)font->wrapText("wrapping a line of some words", 40, nullptr);
        }
    }
    g_fonts.clearFonts();
    return 0;
}
