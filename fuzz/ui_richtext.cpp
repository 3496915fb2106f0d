// Feeds arbitrary bytes to a clickable label as a coloured text and builds
// its glyph rectangles and text-event areas; the first byte picks the
// alignment and whether the label wraps.
#include "graphics/text/fontmanager.h"
#include "ui/widget/uiwidget.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool fontReady = [] {
        auto font = std::make_shared<BitmapFont>("fuzz");
        font->setGlyphHeight(12);
        font->setTexture(std::make_shared<Texture>());
        for (int g = 32; g < BitmapFont::GlyphCount; ++g)
            font->setGlyph(g, Rect(g % 16 * 12, g / 16 * 12, 3 + g % 7, 12), Size(3 + g % 7, 12), Point(0, 0), 3 + g % 7, true);
        g_fonts.addFont(font);
        return true;
    }();
    if (!fontReady || size < 1)
        return 0;

    auto label = std::make_shared<UIWidget>();
    label->setRect(Rect(0, 0, 120, 200));
    label->setFont("fuzz");
    label->setTextAlign(static_cast<Fw::AlignmentFlag>(data[0] & 0x3F));
    label->setTextWrap(data[0] & 0x40);
    label->setEventListener(UIWidget::EVENT_TEXT_CLICK);
    label->setColoredText(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    label->updateGlyphRects();
    if (label->getGlyphRects().size() != label->getDrawText().size())
        __builtin_trap();
    for (const auto& event : label->getTextEvents()) {
        if (event.start > event.end)
            __builtin_trap();
    }
    for (const auto& area : label->getTextEventAreas())
        label->getTextByPos(area.rect.topLeft());
    label->destroy();
    return 0;
}
