#include "texteditfixture.h"

#include <gtest/gtest.h>

using Map = std::vector<int>;

TEST_F(TextEditTest, MaskedTextMapsCharactersToAsterisks)
{
    auto edit = makeEdit(Rect(0, 0, 200, 40), "a\xC3\xA9");
    edit->setTextHidden(true);
    EXPECT_EQ(edit->getDisplayedText(), "**");
    EXPECT_EQ(edit->getTextToDisplay(), Map({ 0, 1, 1, 2 }));
    EXPECT_EQ(edit->getDisplayToText(), Map({ 0, 1, 3 }));

    edit->setTextHidden(false);
    EXPECT_EQ(edit->getDisplayedText(), "a\xC3\xA9");
}

TEST_F(TextEditTest, WrappedWordsMapTheInsertedBreakToTheNextWord)
{
    // Two glyphs of 8 fit in 20 pixels, three do not; the wrapper keeps the
    // space at the end of the first line.
    auto edit = makeEdit(Rect(0, 0, 20, 60));
    edit->setTextWrap(true);
    edit->setText("ab cd");
    EXPECT_EQ(edit->getDisplayedText(), "ab \ncd");
    EXPECT_EQ(edit->getTextToDisplay(), Map({ 0, 1, 2, 4, 5, 6 }));
    EXPECT_EQ(edit->getDisplayToText(), Map({ 0, 1, 2, 3, 3, 4, 5 }));
    // A cursor after the space shows at the start of the second line.
    edit->setCursorPos(3);
    EXPECT_EQ(edit->getTextPos(Point(1, 20)), 3);
}

TEST_F(TextEditTest, EmptyTextHasOneEntryMapsAndNoGlyphs)
{
    auto edit = makeEdit();
    EXPECT_EQ(edit->getDisplayedText(), "");
    EXPECT_EQ(edit->getTextToDisplay(), Map({ 0 }));
    EXPECT_EQ(edit->getDisplayToText(), Map({ 0 }));
    EXPECT_EQ(edit->getTextPos(Point(50, 50)), 0);
}

TEST_F(TextEditTest, GlyphCodesReplaceUnknownCharactersAndDropZeroWidthOnes)
{
    // U+4E2D, U+200B, U+FEFF, then "a".
    auto edit = makeEdit(Rect(0, 0, 200, 40), "\xE4\xB8\xAD\xE2\x80\x8B\xEF\xBB\xBF"
                                              "a");
    const auto& codes = edit->getGlyphCodes();
    ASSERT_EQ(codes.size(), 10u);
    EXPECT_EQ(codes[0], 404);
    EXPECT_EQ(codes[3], 0);
    EXPECT_EQ(codes[6], 0);
    EXPECT_EQ(codes[9], 'a');
    const auto& rects = edit->getGlyphRects();
    EXPECT_TRUE(rects[0].first.isValid());
    EXPECT_FALSE(rects[3].first.isValid());
    EXPECT_FALSE(rects[6].first.isValid());
    // The dropped characters take no room: "a" follows the replacement glyph.
    EXPECT_EQ(rects[9].first.x1, rects[0].first.x2 + 1);
}

TEST_F(TextEditTest, TheWindowFollowsTheCursorAndNeverScrollsBelowZero)
{
    auto edit = makeEdit(Rect(0, 0, 50, 20), "0123456789abcdefghij");
    edit->setCursorPos(-1);
    // The cursor x of 160 becomes the last column inside the width.
    EXPECT_EQ(edit->getTextVirtualOffset(), Point(160 - 49, 0));
    EXPECT_TRUE(edit->isCursorInView());
    edit->setCursorPos(0);
    EXPECT_EQ(edit->getTextVirtualOffset(), Point(0, 0));

    edit->setText("short");
    edit->setTextVirtualOffset(Point(30, 0));
    EXPECT_EQ(edit->getTextVirtualOffset(), Point(0, 0));
}

TEST_F(TextEditTest, TextAreaEventFiresOncePerChangeAndNeverFromTheDraw)
{
    auto edit = makeEdit(Rect(0, 0, 50, 20));
    setGlobal("edit", edit);
    run("updates = 0 function edit:onTextAreaUpdate(offset, size, total) updates = updates + 1 lastTotal = total.width end");
    const auto updates = [] { return std::stoi(runString("return tostring(updates)")); };

    edit->setText("0123456789abcdefghij");
    EXPECT_EQ(updates(), 1);
    EXPECT_EQ(runString("return tostring(lastTotal)"), "160");
    edit->setCursorPos(3, false); // nothing moves
    EXPECT_EQ(updates(), 1);
    edit->setCursorPos(-1);
    EXPECT_EQ(updates(), 2);
    edit->updateTextArea(true, true);
    // An offset set from outside is no news to whoever set it.
    edit->setTextVirtualOffset(Point(20, 0));
    EXPECT_EQ(updates(), 2);
    edit->updateTextArea(true, true); // the draw's own update scrolls back silently
    EXPECT_EQ(edit->getTextVirtualOffset(), Point(111, 0));
    EXPECT_EQ(updates(), 2);
    edit->setCursorPos(0);
    EXPECT_EQ(updates(), 3);
}

TEST_F(TextEditTest, HitTestTakesTheNearerLineAndClampsAboveAndBelow)
{
    auto edit = makeEdit(Rect(10, 10, 200, 100));
    edit->setMultiline(true);
    edit->setText("abc\n\ndef");
    // Lines at y 10..25, 26..42 (empty), 42..57.
    const Rect d = edit->getGlyphRects().at(5).first;
    EXPECT_EQ(edit->getTextPos(Point(20, 0)), 0);
    EXPECT_EQ(edit->getTextPos(Point(20, 200)), 8);
    EXPECT_EQ(edit->getTextPos(over(edit, 1)), 1);
    EXPECT_EQ(edit->getTextPos(Point(d.x1 + 1, d.y1 + 2)), 5);
    // Right of the first line: before its line feed.
    EXPECT_EQ(edit->getTextPos(Point(150, 12)), 3);
    // The empty line gives its start.
    EXPECT_EQ(edit->getTextPos(Point(150, 30)), 4);
    // Right of the last line: the text end.
    EXPECT_EQ(edit->getTextPos(Point(150, d.y1 + 2)), 8);
}

TEST_F(TextEditTest, BadBytesCountAloneAndPositionsSnapOrClamp)
{
    auto edit = makeEdit(Rect(0, 0, 200, 40), "\xFF\xFE"
                                              "a\xC3\xA9");
    EXPECT_EQ(edit->getDisplayToText(), Map({ 0, 1, 2, 3, 4, 5 }));
    edit->setCursorPos(4);
    EXPECT_EQ(edit->getCursorPos(), 3);
    edit->setCursorPos(99);
    EXPECT_EQ(edit->getCursorPos(), 5);
    edit->moveCursorHorizontally(false);
    EXPECT_EQ(edit->getCursorPos(), 3);
    edit->moveCursorHorizontally(false);
    EXPECT_EQ(edit->getCursorPos(), 2);
    edit->moveCursorHorizontally(false);
    EXPECT_EQ(edit->getCursorPos(), 1);
}
