#include "graphics/gl/glfixture.h"

#include "graphics/fontfixtures.h"
#include "graphics/text/fontmanager.h"
#include "graphics/textures/image.h"
#include "graphics/textures/texture.h"
#include "script/api/ui/uiapi.h"
#include "script/api/ui/uitexteditapi.h"
#include "script/luainterface.h"
#include "ui/manager/uimanager.h"
#include "ui/textedit/uitextedit.h"

#include <algorithm>
#include <vector>

namespace {

// An editor on an 8 × 16 font whose glyphs are opaque in their left half
// only, so the selection background shows in the right half of a selected
// glyph and a one-pixel cursor on a transparent column stands out.
class TextEditDrawGlTest : public WindowPoolFixture
{
protected:
    static constexpr int Ink = 4;

    void SetUp() override
    {
        WindowPoolFixture::SetUp();
        g_lua.init();
        script::registerUiApi();
        script::registerUiTextEditApi();
        g_ui.init();
        g_fonts.clearFonts();
        std::vector<uint8_t> pixels(256 * 256 * 4, 0);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                if (x % 16 < Ink)
                    std::fill_n(pixels.begin() + (y * 256 + x) * 4, 4, uint8_t{ 0xff });
        auto texture = std::make_shared<Texture>(std::make_shared<Image>(Size(256, 256), 4, pixels.data()));
        // As a loaded font's texture: placed in the pool's atlas when drawn.
        texture->applyParameters();
        font = fixtures::syntheticFont(8, Size(0, 0), 16);
        font->setTexture(texture);
        g_fonts.addFont(font);
    }

    void TearDown() override
    {
        if (edit && !edit->isDestroyed())
            edit->destroy();
        edit.reset();
        g_fonts.clearFonts();
        font.reset();
        g_ui.terminate();
        g_dispatcher.poll();
        g_lua.terminate();
        WindowPoolFixture::TearDown();
    }

    void drawEditor()
    {
        g_drawPool.preDraw(DrawPoolForeground, [&] { edit->drawSelf(DrawPoolForeground); });
        drawFrame();
    }

    BitmapFontPtr font;
    std::shared_ptr<UITextEdit> edit;
};

}

TEST_F(TextEditDrawGlTest, SelectionBackgroundSelectedGlyphsAndCursorReachTheWindow)
{
    edit = std::make_shared<UITextEdit>();
    edit->setRect(Rect(40, 40, 200, 16));
    edit->setFont("synthetic");
    edit->setTextAlign(Fw::AlignTopLeft);
    edit->setColor(Color(0xff, 0, 0));
    edit->setSelectionColor(Color(0, 0xff, 0));
    edit->setSelectionBackgroundColor(Color(0, 0, 0xff));
    edit->setText("abcdef");
    edit->setState(Fw::ActiveState, true);
    edit->setSelection(1, 3);
    edit->setCursorPos(6);
    edit->blinkCursor();

    // Twice: the first frame places the font in the atlas, the second draws
    // from there after the editor followed it.
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        clearAll(0, 0, 0, 0);
        g_drawPool.get(DrawPoolForeground)->repaint();
        drawEditor();

        const Rect a = edit->getGlyphRects().at(0).first;
        const Rect b = edit->getGlyphRects().at(1).first;
        const Rect f = edit->getGlyphRects().at(5).first;
        ASSERT_EQ(f, Rect(80, 40, 8, 16));
        const int row = (b.y1 + b.y2) / 2;
        // Unselected ink in the widget colour, selected ink in the selection
        // colour, the selected glyph's blank half in the background colour.
        EXPECT_TRUE(near(windowPixel(a.x1 + 1, row), { 255, 0, 0 }));
        EXPECT_TRUE(near(windowPixel(b.x1 + 1, row), { 0, 255, 0 }));
        EXPECT_TRUE(near(windowPixel(b.x1 + Ink + 1, row), { 0, 0, 255 }));
        EXPECT_TRUE(near(windowPixel(a.x1 + Ink + 1, row), { 0, 0, 0 }));

        // The cursor after the last glyph: one red column, black around it.
        const int cursorX = f.x2;
        int found = -1;
        for (int x = cursorX - 1; x <= cursorX + 1 && found < 0; ++x)
            if (near(windowPixel(x, row), { 255, 0, 0 }))
                found = x;
        ASSERT_GE(found, 0) << "no cursor near column " << cursorX;
        EXPECT_TRUE(near(windowPixel(found, b.y1), { 255, 0, 0 }));
        EXPECT_TRUE(near(windowPixel(found, b.y1 + 15), { 255, 0, 0 }));
        EXPECT_TRUE(near(windowPixel(found - 2, row), { 0, 0, 0 }));
        EXPECT_TRUE(near(windowPixel(found + 2, row), { 0, 0, 0 }));
    }
}
