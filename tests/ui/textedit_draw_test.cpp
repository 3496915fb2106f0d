#include "texteditfixture.h"

#include "app/core/clock.h"
#include "graphics/textures/apngcodec.h"
#include "resources/kvml/kvmlexception.h"

#include <algorithm>
#include <functional>
#include <sstream>
#include <tuple>

#include <gtest/gtest.h>

namespace {

struct Drawn
{
    Color color;
    bool textured;
    Rect rect;

    bool operator==(const Drawn&) const = default;
};

// Editors drawn into the recording Foreground pool on a pinned clock.
class TextEditDrawTest : public ForegroundPoolFixture<TextEditTest>
{
protected:
    void SetUp() override
    {
        ForegroundPoolFixture::SetUp();
        g_clock.pinForTesting(Start * 1000);
        g_clock.update();
    }
    void TearDown() override
    {
        g_clock.pinForTesting(-1);
        g_clock.update();
        ForegroundPoolFixture::TearDown();
    }

    void at(int64_t millis)
    {
        g_clock.pinForTesting((Start + millis) * 1000);
        g_clock.update();
    }

    // Every rectangle of one draw, in order, with its colour.
    std::vector<Drawn> draw(const UIWidgetPtr& widget)
    {
        pool->resetState();
        pool->publishFrame(); // empties the lists of the last draw
        widget->drawSelf(DrawPoolForeground);
        std::vector<Drawn> out;
        for (int order = 0; order < DrawOrderCount; ++order) {
            for (const auto& object : objects(static_cast<DrawOrder>(order))) {
                if (!object.coords)
                    continue;
                const auto& v = object.coords->getVertexArray().data();
                for (size_t i = 0; i + 12 <= v.size(); i += 12)
                    out.push_back({ object.state.color, object.coords->isTextured(),
                                    Rect::fromCorners(static_cast<int>(v[i]), static_cast<int>(v[i + 1]),
                                                      static_cast<int>(v[i + 10]) - 1, static_cast<int>(v[i + 11]) - 1) });
            }
        }
        return out;
    }

    static std::vector<Drawn> filled(const std::vector<Drawn>& all, const Color& color)
    {
        std::vector<Drawn> out;
        for (const auto& d : all)
            if (!d.textured && d.color == color)
                out.push_back(d);
        return out;
    }

    static constexpr int64_t Start = 100'000;
};

}

TEST_F(TextEditDrawTest, TheCursorBlinksOnTheClockAndOnlyWhileActive)
{
    auto edit = makeEdit(Rect(0, 0, 200, 40), "ab");
    edit->setColor(Color(0x11, 0x22, 0x33));
    edit->setState(Fw::ActiveState, true);
    edit->setCursorPos(1);
    edit->blinkCursor();
    const Color cursorColor(0x11, 0x22, 0x33);
    const auto cursors = [&] { return filled(draw(edit), cursorColor).size(); };
    const std::pair<int64_t, size_t> phases[] = { { 0, 1 }, { 333, 1 }, { 334, 0 }, { 665, 0 }, { 666, 0 }, { 667, 1 } };
    for (const auto& [millis, shown] : phases) {
        at(millis);
        EXPECT_EQ(cursors(), shown) << millis;
    }
    at(0);
    edit->blinkCursor();
    const auto shownCursor = filled(draw(edit), cursorColor);
    ASSERT_EQ(shownCursor.size(), 1u);
    EXPECT_EQ(shownCursor[0].rect, Rect::fromCorners(8, 0, 8, 15));

    edit->setCursorVisible(false);
    EXPECT_EQ(cursors(), 0u);
    edit->setCursorVisible(true);
    edit->setState(Fw::ActiveState, false);
    EXPECT_EQ(cursors(), 0u);
}

TEST_F(TextEditDrawTest, SelectionPiecesCoverLineFeedsAndSpaces)
{
    auto edit = makeEdit(Rect(0, 0, 200, 60));
    edit->setMultiline(true);
    edit->setText("a \nb");
    edit->setSelectionBackgroundColor(Color(0, 0, 0xff));
    edit->setSelection(0, 4);
    const auto pieces = filled(draw(edit), Color(0, 0, 0xff));
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_EQ(pieces[0].rect.width(), 8);  // "a" up to the space
    EXPECT_GE(pieces[1].rect.width(), 4);  // the space before the feed: at least a quarter of 16
    EXPECT_EQ(pieces[2].rect.width(), 4);  // the line feed
    EXPECT_EQ(pieces[3].rect.width(), 8);  // "b"

    // Nothing changed: the caches are drawn again as they are.
    const auto before = edit->getSelectionRects();
    EXPECT_FALSE(edit->isSelectionDirty());
    draw(edit);
    EXPECT_EQ(edit->getSelectionRects().size(), before.size());
}

TEST_F(TextEditDrawTest, TransparentTextStillDrawsSelectionAndCursor)
{
    auto edit = makeEdit(Rect(0, 0, 200, 40), "abc");
    edit->setColor(Color(0, 0, 0, 0));
    edit->setState(Fw::ActiveState, true);
    edit->setSelectionColor(Color(0xff, 0, 0));
    edit->setSelection(0, 2);
    edit->setCursorPos(1);
    edit->blinkCursor();
    const auto all = draw(edit);
    size_t textured = 0;
    for (const auto& d : all)
        textured += d.textured && d.color == Color(0xff, 0, 0);
    EXPECT_EQ(textured, 2u); // only the selected glyphs
    EXPECT_EQ(filled(all, Color(0xff, 0, 0)).size(), 1u); // the cursor inside the selection
}

TEST_F(TextEditDrawTest, ThePlaceholderShowsOnlyWhileEmptyAndNotTransparent)
{
    auto edit = makeEdit(Rect(0, 0, 200, 40));
    edit->setPlaceholderFont("synthetic");
    edit->setPlaceholder("name");
    EXPECT_EQ(edit->getPlaceholderAlign(), static_cast<uint32_t>(Fw::AlignLeftCenter));
    auto all = draw(edit);
    size_t gray = 0;
    for (const auto& d : all)
        gray += d.textured && d.color == Color(0xa0, 0xa0, 0xa0);
    EXPECT_EQ(gray, 4u);

    edit->onStyleApply("TextEdit", styleNode("TextEdit\n  placeholder-color: #00000000\n"));
    EXPECT_TRUE(draw(edit).empty());
}

TEST_F(TextEditDrawTest, StyleKeysSetTheirFieldsAndAFailedCastKeepsEarlierKeys)
{
    auto edit = makeEdit(Rect(0, 0, 200, 40));
    edit->setTextAlign(Fw::AlignLeftCenter);
    edit->onStyleApply("TextEdit", styleNode("TextEdit\n"
                                             "  font-scale: 2\n"
                                             "  text: hello world\n"
                                             "  multiline: true\n"
                                             "  max-length: 40\n"
                                             "  editable: false\n"
                                             "  text-hidden: true\n"
                                             "  selection: 2 5\n"
                                             "  selection-color: #ff0000\n"
                                             "  placeholder: type here\n"));
    EXPECT_EQ(edit->getFontScale(), 1.0f);
    EXPECT_EQ(edit->getText(), "hello world");
    EXPECT_EQ(edit->getCursorPos(), 11);
    EXPECT_TRUE(edit->isMultiline());
    EXPECT_EQ(edit->getMaxLength(), 40u);
    EXPECT_FALSE(edit->isEditable());
    EXPECT_TRUE(edit->isTextHidden());
    EXPECT_EQ(edit->getSelectionColor(), Color(0xff, 0, 0));
    EXPECT_EQ(edit->getPlaceholder(), "type here");
    // Multi-line moves a centred text to the top and keeps the selection.
    EXPECT_EQ(edit->getTextAlign(), static_cast<uint32_t>(Fw::AlignTopLeft));
    EXPECT_EQ(edit->getSelectionStart(), 2);
    EXPECT_EQ(edit->getSelectionEnd(), 5);

    auto other = makeEdit(Rect(0, 0, 200, 40));
    EXPECT_THROW(other->onStyleApply("TextEdit", styleNode("TextEdit\n  max-length: 7\n  multiline: maybe\n")), KVMLException);
    EXPECT_EQ(other->getMaxLength(), 7u);
    EXPECT_FALSE(other->isMultiline());

    other->onStyleApply("TextEdit", styleNode("TextEdit\n  text: abc\n  selection: 1 99\n"));
    EXPECT_EQ(other->getSelectionStart(), 1);
    EXPECT_EQ(other->getSelectionEnd(), 3);
}

TEST_F(TextEditDrawTest, AStyleValueThatDoesNotCastStopsAtItsKeyAndNamesItsLine)
{
    struct Case
    {
        const char* keys;
        const char* error;
        std::function<void(const EditProbe&)> kept;
    };
    const Case cases[] = {
        { "  max-length: 7\n  multiline: maybe\n", "failed to cast node value 'maybe' to type 'bool'",
          [](const EditProbe& e) { EXPECT_EQ(e.getMaxLength(), 7u); } },
        { "  editable: false\n  max-length: abc\n", "failed to cast node value 'abc' to type 'int'",
          [](const EditProbe& e) {
              EXPECT_FALSE(e.isEditable());
              EXPECT_EQ(e.getMaxLength(), 0u);
          } },
        { "  placeholder: hi\n  selection-color: #zz\n", "failed to cast node value '#zz' to type 'Color'",
          [](const EditProbe& e) { EXPECT_EQ(e.getPlaceholder(), "hi"); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        auto edit = makeEdit();
        LogCapture log;
        // The line after the bad one is never read.
        edit->applyStyle(styleNode(std::string("TextEdit\n") + c.keys + "  cursor-visible: false\n"));
        const std::string text = log.text();
        EXPECT_TRUE(contains(text, c.error)) << text;
        EXPECT_TRUE(contains(text, "fixture.kvui:3")) << text;
        c.kept(*edit);
        EXPECT_FALSE(edit->isMultiline());
        EXPECT_EQ(edit->getSelectionColor(), Color(0xff, 0xff, 0xff));
        EXPECT_TRUE(edit->isCursorVisible());
    }
}

TEST_F(TextEditDrawTest, AnUnknownPlaceholderFontFallsBackToTheDefaultFont)
{
    // The first TrueType font loaded becomes the default.
    installDejaVu();
    ASSERT_FALSE(g_fonts.importTTF("/fonts/DejaVuSans.ttf", 12, "").empty());
    const BitmapFontPtr fallback = g_fonts.getDefaultFont();
    ASSERT_NE(fallback, nullptr);
    ASSERT_NE(fallback, font);
    auto edit = makeEdit();
    edit->applyStyle(styleNode("TextEdit\n  placeholder: name\n  placeholder-font: synthetic\n"));
    ASSERT_EQ(edit->getPlaceholderFont(), font);

    LogCapture log;
    edit->applyStyle(styleNode("TextEdit\n  placeholder-font: nosuch\n"));
    EXPECT_TRUE(contains(log.text(), "Font 'nosuch' not found")) << log.text();
    EXPECT_EQ(edit->getPlaceholderFont(), fallback);
    size_t gray = 0;
    for (const auto& d : draw(edit))
        gray += d.textured && d.color == Color(0xa0, 0xa0, 0xa0);
    EXPECT_EQ(gray, 4u);
}

TEST_F(TextEditDrawTest, AFontWithoutTextureDrawsOnlyTheWidgetLayers)
{
    std::vector<uint8_t> pixels(8 * 4 * 4, 0xff);
    std::ostringstream png;
    encodePng(png, 8, 4, 4, pixels.data());
    writeFile("/icon.png", png.str());
    auto bare = fixtures::syntheticFont(8, Size(0, 0), 16, "bare");
        bare->setTexture(nullptr);
    g_fonts.addFont(bare);
    const std::string keys = "W\n"
                             "  background-color: #102030\n"
                             "  border-width: 2\n"
                             "  border-color: #405060\n"
                             "  icon-source: /icon.png\n";

    auto edit = makeEdit(Rect(10, 10, 200, 40), "abc");
    edit->applyStyle(styleNode(keys));
    edit->setFont("bare");
    edit->setState(Fw::ActiveState, true);
    edit->setSelection(0, 2);
    edit->blinkCursor();
    auto plain = makeWidget({}, Rect(10, 10, 200, 40));
    plain->applyStyle(styleNode(keys));
    settle();

    // Background, border sides and icon, as a plain widget draws them
    // (in its own order); no glyph, selection piece or cursor.
    const auto sorted = [](std::vector<Drawn> list) {
        std::sort(list.begin(), list.end(), [](const Drawn& a, const Drawn& b) {
            return std::tuple(a.color.rgba(), a.textured, a.rect.x1, a.rect.y1, a.rect.x2, a.rect.y2) <
                   std::tuple(b.color.rgba(), b.textured, b.rect.x1, b.rect.y1, b.rect.x2, b.rect.y2);
        });
        return list;
    };
    const auto drawn = sorted(draw(edit));
    EXPECT_EQ(drawn, sorted(draw(plain)));
    EXPECT_GE(drawn.size(), 3u);
    EXPECT_EQ(std::count_if(drawn.begin(), drawn.end(), [](const Drawn& d) { return d.textured; }), 1); // the icon
    EXPECT_TRUE(edit->getSelectionRects().empty());
    EXPECT_TRUE(edit->isSelectionDirty());
}

TEST_F(TextEditDrawTest, ATrueTypeEditorSeesItsSpacesAndLineFeeds)
{
    installDejaVu();
    const std::string ttf = g_fonts.importTTF("/fonts/DejaVuSans.ttf", 14, "");
    ASSERT_FALSE(ttf.empty());
    const auto cell = [](const EditProbe& t, int i) { return t.getGlyphRects().at(i).first; };
    const auto middle = [&](const EditProbe& t, int i) {
        const Rect r = cell(t, i);
        return Point((r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2);
    };
    struct Case
    {
        const char* name;
        std::string text;
        int cursor;
        std::function<void(const EditProbePtr&)> check;
    };
    const Case cases[] = {
        { "the cursor after a trailing space sits after the space", "ab ", 3,
          [&](const EditProbePtr& p) {
              EditProbe& t = *p;
              ASSERT_TRUE(cell(t, 2).isValid());
              const auto cursors = filled(draw(p), t.getColor());
              ASSERT_EQ(cursors.size(), 1u);
              EXPECT_GE(cursors[0].rect.x1, cell(t, 2).x2);
              EXPECT_GT(cursors[0].rect.x1, cell(t, 1).x2 + 1);
          } },
        { "a hit test lands on a space", "ab cd", 0, [&](const EditProbePtr& p) {
              EditProbe& t = *p; EXPECT_EQ(t.getTextPos(middle(t, 2)), 2); } },
        { "a double click on a space selects the white space around it", "ab   cd", 0,
          [&](const EditProbePtr& p) {
              EditProbe& t = *p;
              EXPECT_TRUE(t.onDoubleClick(middle(t, 3)));
              EXPECT_EQ(t.getSelectionStart(), 2);
              EXPECT_EQ(t.getSelectionEnd(), 5);
          } },
        { "the piece of a selected line feed sits at the end of its line", "ab\ncd", 0,
          [&](const EditProbePtr& p) {
              EditProbe& t = *p;
              t.setSelection(0, 5);
              draw(p);
              const Rect b = cell(t, 1);
              const Rect c = cell(t, 3);
              const auto& pieces = t.getSelectionRects();
              const auto feed = std::find_if(pieces.begin(), pieces.end(),
                                             [&](const Rect& r) { return r.x1 > b.x1 && r.y2 < c.y1; });
              ASSERT_NE(feed, pieces.end());
              EXPECT_GE(feed->x1, b.x2);
              EXPECT_EQ(feed->width(), t.getFontObject()->getGlyphHeight() / 4);
          } },
        { "a refused paste over a selection keeps text and selection", "abcd", 0,
          [&](const EditProbePtr& p) {
              EditProbe& t = *p;
              t.setMaxLength(5);
              t.setSelection(1, 3);
              clipboard = "xyz12";
              EXPECT_TRUE(t.key(Fw::KeyV, CtrlKeys));
              EXPECT_EQ(t.getText(), "abcd");
              EXPECT_EQ(t.getSelectionStart(), 1);
              EXPECT_EQ(t.getSelectionEnd(), 3);
              clipboard = "xyz";
              t.key(Fw::KeyV, CtrlKeys);
              EXPECT_EQ(t.getText(), "axyzd");
          } },
        { "invalid UTF-8 is refused with a line and changes nothing", "abcd", 0,
          [&](const EditProbePtr& p) {
              EditProbe& t = *p;
              LogCapture log;
              t.setSelection(1, 3);
              clipboard = "x\xff";
              t.key(Fw::KeyV, CtrlKeys);
              t.onKeyText("\xc3");
              EXPECT_EQ(t.getText(), "abcd");
              EXPECT_EQ(t.getSelectionEnd(), 3);
              EXPECT_TRUE(contains(log.text(), "not valid UTF-8")) << log.text();
          } },
        { "a selection made empty by a clamp is none: Backspace removes a character", "abcdef", 0,
          [&](const EditProbePtr& p) {
              EditProbe& t = *p;
              t.setSelectable(false);
              t.setSelection(4, 6);
              t.setText("ab");
              t.setCursorPos(2);
              EXPECT_TRUE(t.key(Fw::KeyBackspace));
              EXPECT_EQ(t.getText(), "a");
              t.del(false);
              EXPECT_EQ(t.getText(), "");
          } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clipboard.clear();
        auto edit = makeEdit(Rect(10, 10, 300, 60), c.text);
        edit->setFont(ttf);
        edit->setMultiline(true);
        edit->setState(Fw::ActiveState, true);
        edit->setCursorPos(c.cursor);
        edit->blinkCursor();
        c.check(edit);
    }
}

TEST_F(TextEditDrawTest, EditsLayOnlyTheirLinesAndMatchTheWholeLayout)
{
    installDejaVu();
    const std::string ttf = g_fonts.importTTF("/fonts/DejaVuSans.ttf", 14, "");
    ASSERT_FALSE(ttf.empty());
    Rect rect(0, 0, 1500, 1500);
    const auto fresh = [&](const std::string& font) {
        auto edit = makeEdit(rect);
        edit->setFont(font);
        edit->setMultiline(true);
        return edit;
    };
    // Every edit is checked against an editor given the same text whole.
    const auto expectSameLayout = [&](const EditProbePtr& edited, const std::string& font, int step) {
        auto whole = fresh(font);
        whole->setText(edited->getText());
        whole->setCursorPos(edited->getCursorPos());
        // A window that scrolled keeps its own history: look through the same one.
        whole->setTextVirtualOffset(edited->getTextVirtualOffset());
        SCOPED_TRACE(testing::Message() << font << " step " << step << " text '" << edited->getText() << "'");
        ASSERT_EQ(edited->getDisplayedText(), whole->getDisplayedText());
        EXPECT_EQ(edited->getTextToDisplay(), whole->getTextToDisplay());
        EXPECT_EQ(edited->getDisplayToText(), whole->getDisplayToText());
        EXPECT_EQ(edited->getGlyphCodes(), whole->getGlyphCodes());
        EXPECT_EQ(edited->getTextTotalSize(), whole->getTextTotalSize());
        EXPECT_EQ(edited->getDrawArea(), whole->getDrawArea());
        EXPECT_EQ(edited->isCursorInView(), whole->isCursorInView());
        const size_t shown = edited->getDisplayedText().size();
        // An empty rectangle keeps whatever corner it last had.
        for (size_t i = 0; i < shown; ++i) {
            const auto& mine = edited->getGlyphRects().at(i);
            const auto& theirs = whole->getGlyphRects().at(i);
            if (mine.first.isValid() || theirs.first.isValid()) {
                ASSERT_EQ(mine, theirs) << "glyph " << i;
            }
        }
        for (int y = -4; y < 200; y += 7)
            for (int x = -4; x < 160; x += 9)
                ASSERT_EQ(edited->getTextPos(Point(x, y)), whole->getTextPos(Point(x, y))) << x << "," << y;
        whole->destroy();
    };

    for (const std::string& font : { std::string("synthetic"), ttf }) {
        auto edit = fresh(font);
        edit->setText("first line\nsecond\n\nfourth one");
        const std::vector<std::function<void()>> edits{
            [&] { edit->setCursorPos(5); edit->appendText("a"); },
            [&] { edit->appendText("\xC3\xA9\xE2\x82\xAC"); },
            [&] { edit->appendText("\n"); },
            [&] { edit->removeCharacter(false); },
            [&] { edit->setCursorPos(-1); edit->appendText("end"); },
            [&] { edit->removeCharacter(false); },
            [&] { edit->setCursorPos(0); edit->appendText("x\ny\n"); },
            [&] { edit->removeCharacter(true); },
            [&] { edit->setCursorPos(12); edit->removeCharacter(false); },
            [&] { edit->setSelection(3, 20); edit->del(false); },
            [&] { edit->setCursorPos(-1); edit->key(Fw::KeyBackspace, CtrlKeys); },
            [&] { edit->setCursorPos(2); edit->appendText(" wide WWW words"); },
            [&] { edit->setCursorPos(edit->getText().find('\n') + 1); edit->removeCharacter(false); },
            [&] { edit->selectAll(); edit->del(false); },
            [&] { edit->appendText("again\n"); },
        };
        for (size_t step = 0; step < edits.size(); ++step) {
            edits[step]();
            expectSameLayout(edit, font, static_cast<int>(step));
        }
    }

    // Many lines in a window that scrolls, runs of empty lines, and edits
    // that jump back and forth over lines already moved by earlier ones.
    rect = Rect(0, 0, 150, 120);
    std::string many;
    for (int i = 0; i < 40; ++i)
        many += i % 7 == 3 ? "\n\n\n" : "line " + std::to_string(i) + (i % 5 == 0 ? " WWWW" : "") + "\n";
    for (const std::string& font : { std::string("synthetic"), ttf }) {
        auto edit = fresh(font);
        edit->setText(many);
        const auto at = [&](int line) {
            size_t pos = 0;
            for (int k = 0; k < line; ++k)
                pos = edit->getText().find('\n', pos) + 1;
            return static_cast<int>(pos);
        };
        const std::vector<std::function<void()>> edits{
            [&] { edit->setCursorPos(at(30) + 2); edit->appendText("\n\nsplit"); },
            [&] { edit->setCursorPos(at(2)); edit->appendText("top "); },
            [&] { edit->setCursorPos(at(20)); edit->removeCharacter(false); },
            [&] { edit->setCursorPos(at(35)); edit->appendText("x"); },
            [&] { edit->setSelection(at(4) + 1, at(9) + 2); edit->del(false); },
            [&] { edit->setCursorPos(at(3)); edit->removeCharacter(false); },
            [&] { edit->setCursorPos(at(1)); edit->paste("a\nWWWWWWWWWWWWWWWWWWWW\n\nb"); },
            [&] { edit->setSelection(at(2), at(3)); edit->del(false); },
            [&] { edit->setCursorPos(-1); edit->appendText("tail\n"); },
            [&] { edit->setCursorPos(at(12)); edit->removeCharacter(true); edit->removeCharacter(true); },
            [&] { edit->setCursorPos(0); edit->appendText("\n"); },
            [&] { edit->setCursorPos(at(25) + 1); edit->appendText("y"); },
            // The line before a run of empty lines loses its glyphs, then gets one.
            [&] {
                const size_t run = edit->getText().find("\n\n\n", 20);
                edit->setSelection(static_cast<int>(edit->getText().rfind('\n', run - 1) + 1), static_cast<int>(run));
                edit->del(false);
            },
            [&] { edit->appendText("g"); },
        };
        for (size_t step = 0; step < edits.size(); ++step) {
            edits[step]();
            expectSameLayout(edit, font, static_cast<int>(step));
        }
    }
}
