#include "texteditfixture.h"

#include "app/core/clock.h"
#include "resources/kvml/kvmlexception.h"

#include <gtest/gtest.h>

namespace {

struct Drawn
{
    Color color;
    bool textured;
    Rect rect;
};

// Editors drawn into the recording Foreground pool on a pinned clock.
class TextEditDrawTest : public TextEditTest
{
protected:
    void SetUp() override
    {
        TextEditTest::SetUp();
        g_clock.pinForTesting(Start * 1000);
        g_clock.update();
        g_drawPool.init(32);
        g_drawPool.select(DrawPoolForeground);
        pool = g_drawPool.get(DrawPoolForeground);
        pool->resetState();
    }
    void TearDown() override
    {
        g_drawPool.resetSelectedPool();
        g_drawPool.terminate();
        g_clock.pinForTesting(-1);
        g_clock.update();
        TextEditTest::TearDown();
    }

    void at(int64_t millis)
    {
        g_clock.pinForTesting((Start + millis) * 1000);
        g_clock.update();
    }

    // Every rectangle of one draw, in order, with its colour.
    std::vector<Drawn> draw(const EditProbePtr& edit)
    {
        pool->resetState();
        pool->publishFrame(); // empties the lists of the last draw
        edit->drawSelf(DrawPoolForeground);
        std::vector<Drawn> out;
        for (const auto& object : pool->getObjects(DrawOrderFirst)) {
            if (!object.coords)
                continue;
            const auto& v = object.coords->getVertexArray().data();
            for (size_t i = 0; i + 12 <= v.size(); i += 12)
                out.push_back({ object.state.color, object.state.texture != nullptr,
                                Rect::fromCorners(static_cast<int>(v[i]), static_cast<int>(v[i + 1]),
                                                  static_cast<int>(v[i + 10]) - 1, static_cast<int>(v[i + 11]) - 1) });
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
    DrawPool* pool{ nullptr };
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
