#include "texteditfixture.h"

#include <functional>

#include <gtest/gtest.h>

namespace {

struct Outcome
{
    std::string text;
    int cursor;
    int selectionStart;
    int selectionEnd;
};

struct Case
{
    const char* name;
    std::string text;
    int cursor;
    std::function<void(EditProbe&, std::string& clipboard)> act;
    Outcome expected;
    std::string clipboard{};
};

Point glyphPoint(const EditProbe& edit, int i)
{
    const Rect& r = edit.getGlyphRects().at(i).first;
    return Point(r.x1 + 1, (r.y1 + r.y2) / 2);
}

}

TEST_F(TextEditTest, KeyAndMouseSequencesEditTextCursorSelectionAndClipboard)
{
    const std::string e = "\xC3\xA9"; // a two-byte letter
    const Case cases[] = {
        { "maxLength takes one byte", "abcd", 4, [](EditProbe& t, std::string&) { t.setMaxLength(5); t.onKeyText("x"); },
          { "abcdx", 5, 0, 0 } },
        { "maxLength refuses a two-byte letter whole", "abcd", 4,
          [&](EditProbe& t, std::string&) { t.setMaxLength(5); EXPECT_TRUE(t.onKeyText(e)); }, { "abcd", 4, 0, 0 } },
        { "validCharacters refuse a pasted letter", "", 0,
          [](EditProbe& t, std::string& clip) { t.setValidCharacters("0123456789"); clip = "12a"; t.key(Fw::KeyV, CtrlKeys); },
          { "", 0, 0, 0 }, "12a" },
        { "validCharacters take two digits", "", 0,
          [](EditProbe& t, std::string& clip) { t.setValidCharacters("0123456789"); clip = "12"; t.key(Fw::KeyV, CtrlKeys); },
          { "12", 2, 0, 0 }, "12" },
        { "a tab is four spaces", "ab", 1, [](EditProbe& t, std::string&) { t.appendText("\t"); }, { "a    b", 5, 0, 0 } },
        { "single line: feed is a space, return vanishes", "", 0,
          [](EditProbe& t, std::string&) { t.appendText("a\nb\rc"); }, { "a bc", 4, 0, 0 } },
        { "inserted text stops at NUL", "", 0, [](EditProbe& t, std::string&) { t.appendText(std::string("ab\0cd", 5)); },
          { "ab", 2, 0, 0 } },
        { "DEL byte refused", "ab", 2, [](EditProbe& t, std::string&) { EXPECT_FALSE(t.onKeyText("\x7f")); }, { "ab", 2, 0, 0 } },
        { "setSelection swaps", "abcdefg", 0, [](EditProbe& t, std::string&) { t.setSelection(5, 2); }, { "abcdefg", 0, 2, 5 } },
        { "setSelection -1 -1 is all", "abcdefg", 0, [](EditProbe& t, std::string&) { t.setSelection(-1, -1); },
          { "abcdefg", 0, 0, 7 } },
        { "setSelection 3 -1", "abcdefg", 0, [](EditProbe& t, std::string&) { t.setSelection(3, -1); }, { "abcdefg", 0, 0, 3 } },
        { "snapping inside a two-byte letter", "a" + e + "b", 0,
          [](EditProbe& t, std::string&) { t.setCursorPos(2); t.setSelection(2, 3); }, { "a" + e + "b", 1, 1, 3 } },
        { "word deletion keeps the space", "ab cd", 5, [](EditProbe& t, std::string&) { EXPECT_TRUE(t.key(Fw::KeyBackspace, CtrlKeys)); },
          { "ab ", 3, 0, 0 } },
        { "word deletion after the space", "ab cd", 3, [](EditProbe& t, std::string&) { t.key(Fw::KeyBackspace, CtrlKeys); },
          { "cd", 0, 0, 0 } },
        { "Shift+Left three times", "abcdefg", 5,
          [](EditProbe& t, std::string&) {
              for (int i = 0; i < 3; ++i)
                  t.key(Fw::KeyLeft, Fw::KeyboardShiftModifier);
          },
          { "abcdefg", 2, 2, 5 } },
        { "plain Right clears the selection", "abcdefg", 5,
          [](EditProbe& t, std::string&) {
              for (int i = 0; i < 3; ++i)
                  t.key(Fw::KeyLeft, Fw::KeyboardShiftModifier);
              t.key(Fw::KeyRight);
          },
          { "abcdefg", 3, 0, 0 } },
        { "Right at the end wraps to 0", "abc", 3, [](EditProbe& t, std::string&) { t.key(Fw::KeyRight); }, { "abc", 0, 0, 0 } },
        { "Left at 0 wraps to the end", "abc", 0, [](EditProbe& t, std::string&) { t.key(Fw::KeyLeft); }, { "abc", 3, 0, 0 } },
        { "Delete at the end removes the last letter", "ab" + e, 4, [](EditProbe& t, std::string&) { t.key(Fw::KeyDelete); },
          { "ab", 2, 0, 0 } },
        { "Backspace removes a whole two-byte letter", "a" + e, 3, [](EditProbe& t, std::string&) { t.key(Fw::KeyBackspace); },
          { "a", 1, 0, 0 } },
        { "drag from 4 to 1", "abcdefg", 0,
          [](EditProbe& t, std::string&) {
              t.onMousePress(glyphPoint(t, 4), Fw::MouseLeftButton);
              t.setState(Fw::PressedState, true);
              t.onMouseMove(glyphPoint(t, 1), Point(-24, 0));
          },
          { "abcdefg", 1, 1, 4 } },
        { "double click on spaces", "ab   cd", 0, [](EditProbe& t, std::string&) { t.onDoubleClick(glyphPoint(t, 3)); },
          { "ab   cd", 5, 2, 5 } },
        { "double click on a word", "x a_1" + e + "9 y", 0, [](EditProbe& t, std::string&) { t.onDoubleClick(glyphPoint(t, 3)); },
          { "x a_1" + e + "9 y", 8, 2, 8 } },
        { "double click on punctuation", "a ,.; b", 0, [](EditProbe& t, std::string&) { t.onDoubleClick(glyphPoint(t, 2)); },
          { "a ,.; b", 5, 2, 5 } },
        { "keyboard focus goes to the end", "abc", 0,
          [](EditProbe& t, std::string&) { t.onFocusChange(true, Fw::KeyboardFocusReason); }, { "abc", 3, 0, 0 } },
        { "Ctrl+A, Ctrl+C copies", "abc", 1,
          [](EditProbe& t, std::string&) { t.key(Fw::KeyA, CtrlKeys); EXPECT_TRUE(t.key(Fw::KeyC, CtrlKeys)); },
          { "abc", 1, 0, 3 }, "abc" },
        { "Ctrl+X cuts", "abcd", 0,
          [](EditProbe& t, std::string&) { t.setSelection(1, 3); EXPECT_TRUE(t.key(Fw::KeyX, CtrlKeys)); }, { "ad", 1, 0, 0 }, "bc" },
        { "Ctrl+V replaces the selection", "abcd", 0,
          [](EditProbe& t, std::string& clip) { clip = "XY"; t.setSelection(1, 3); t.key(Fw::KeyV, CtrlKeys); },
          { "aXYd", 3, 0, 0 }, "XY" },
        // Mends.
        { "Ctrl+Backspace needs editable", "ab cd", 5,
          [](EditProbe& t, std::string&) { t.setEditable(false); EXPECT_FALSE(t.key(Fw::KeyBackspace, CtrlKeys)); },
          { "ab cd", 5, 0, 0 } },
        { "Ctrl+Backspace at 0 does nothing", "ab", 0,
          [](EditProbe& t, std::string&) { EXPECT_TRUE(t.key(Fw::KeyBackspace, CtrlKeys)); }, { "ab", 0, 0, 0 } },
        { "Enter at 0 of a multi-line editor", "ab", 0,
          [](EditProbe& t, std::string&) { t.setMultiline(true); EXPECT_TRUE(t.key(Fw::KeyEnter)); }, { "\nab", 1, 0, 0 } },
        { "cut without a selection changes nothing", "ab", 2, [](EditProbe& t, std::string&) { EXPECT_EQ(t.cut(), ""); },
          { "ab", 2, 0, 0 } },
        { "selection beyond a shrunk text", "abcdef", 0,
          [](EditProbe& t, std::string&) {
              t.setSelectable(false);
              t.setSelection(4, 6);
              t.setText("ab");
              EXPECT_EQ(t.getSelection(), "");
              EXPECT_EQ(t.copy(), "");
              EXPECT_EQ(t.cut(), "");
          },
          { "ab", 0, 4, 6 } },
        // A masked text never reaches the clipboard.
        { "hidden text: copy and cut give nothing", "secret", 0,
          [](EditProbe& t, std::string& clip) {
              clip = "kept";
              t.setTextHidden(true);
              t.selectAll();
              EXPECT_EQ(t.copy(), "");
              EXPECT_EQ(t.cut(), "");
              t.key(Fw::KeyC, CtrlKeys);
              t.key(Fw::KeyX, CtrlKeys);
          },
          { "secret", 0, 0, 6 }, "kept" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clipboard.clear();
        auto edit = makeEdit(Rect(0, 0, 200, 40), c.text);
        edit->setCursorPos(c.cursor);
        c.act(*edit, clipboard);
        EXPECT_EQ(edit->getText(), c.expected.text);
        EXPECT_EQ(edit->getCursorPos(), c.expected.cursor);
        EXPECT_EQ(edit->getSelectionStart(), c.expected.selectionStart);
        EXPECT_EQ(edit->getSelectionEnd(), c.expected.selectionEnd);
        EXPECT_EQ(clipboard, c.clipboard);
    }
}

TEST_F(TextEditTest, VerticalMovesKeepTheFirstColumn)
{
    auto edit = makeEdit(Rect(0, 0, 200, 100));
    edit->setMultiline(true);
    edit->setText("abcdef\nab\nabcd");
    edit->setCursorPos(2);
    edit->key(Fw::KeyDown);
    // Past the end of "ab": before its last letter.
    EXPECT_EQ(edit->getCursorPos(), 8);
    edit->key(Fw::KeyDown);
    EXPECT_EQ(edit->getCursorPos(), 12); // back at column 2
    edit->key(Fw::KeyDown);
    EXPECT_EQ(edit->getCursorPos(), 14);
    edit->setCursorPos(1);
    edit->key(Fw::KeyUp);
    EXPECT_EQ(edit->getCursorPos(), 0);

    // From the end of a long line onto a shorter one that is not the last.
    edit->setCursorPos(6);
    edit->key(Fw::KeyDown);
    EXPECT_EQ(edit->getCursorPos(), 8);

    edit->setCursorPos(9);
    edit->key(Fw::KeyHome);
    EXPECT_EQ(edit->getCursorPos(), 7);
    edit->key(Fw::KeyEnd, Fw::KeyboardShiftModifier);
    EXPECT_EQ(edit->getCursorPos(), 9);
    EXPECT_EQ(edit->getSelection(), "ab");
}

TEST_F(TextEditTest, AMegabytePasteIsTakenWhole)
{
    auto edit = makeEdit(Rect(0, 0, 200, 40));
    const std::string big(1 << 20, 'x');
    clipboard = big;
    EXPECT_TRUE(edit->key(Fw::KeyV, CtrlKeys));
    EXPECT_EQ(edit->getText().size(), big.size());
    EXPECT_EQ(edit->getCursorPos(), static_cast<int>(big.size()));
}

TEST_F(TextEditTest, AMouseFocusedEditorFocusesItsWholeBranch)
{
    auto outer = makeWidget("outer", Rect(0, 0, 400, 300));
    auto inner = makeChild(outer, "inner", Rect(0, 0, 300, 200));
    auto other = makeChild(inner, "other", Rect(0, 0, 10, 10));
    auto edit = makeEdit(Rect(0, 0, 200, 40), "abc");
    inner->addChild(edit);
    inner->focusChild(other, Fw::KeyboardFocusReason);

    edit->onFocusChange(true, Fw::MouseFocusReason);
    EXPECT_EQ(inner->getFocusedChild(), edit);
    EXPECT_EQ(outer->getFocusedChild(), inner);

    edit->setSelection(0, 2);
    edit->onFocusChange(false, Fw::MouseFocusReason);
    EXPECT_FALSE(edit->hasSelection());
    outer->destroy();
}

// Global: the script side finds classes by their C++ names.
class KeyRecorder : public UIWidget
{
public:
    std::vector<int> pressed;

protected:
    bool onKeyPress(uint8_t keyCode, int modifiers, int autoRepeatTicks) override
    {
        pressed.push_back(keyCode);
        return UIWidget::onKeyPress(keyCode, modifiers, autoRepeatTicks);
    }
};

TEST_F(TextEditTest, AHeldKeyRepeatsForAnEditorOnlyAfterItsDelayAndNeverReachesItsParentEarly)
{
    g_lua.registerClass("KeyRecorder", "UIWidget");
    auto parent = std::make_shared<KeyRecorder>();
    parent->setRect(Rect(0, 0, 400, 100));
    auto edit = makeEdit(Rect(0, 0, 200, 40), "abcdefghij");
    parent->addChild(edit);
    parent->focusChild(edit, Fw::KeyboardFocusReason);
    ASSERT_EQ(edit->getAutoRepeatDelay(), 500);

    // The window repeats every 30 ms from the press on.
    const auto hold = [&](uint8_t key, int millis) {
        for (int ticks = 0; ticks <= millis; ticks += 30)
            parent->propagateOnKeyPress(key, Fw::KeyboardNoModifier, ticks);
    };
    hold(Fw::KeyBackspace, 100);
    EXPECT_EQ(edit->getText(), "abcdefghi");
    // From 500 ms on: 510, 540, ... 690.
    hold(Fw::KeyBackspace, 700);
    EXPECT_EQ(edit->getText(), "a");
    EXPECT_TRUE(parent->pressed.empty());

    // Keys the editor leaves alone reach the parent once for the tap, and
    // again only when the parent's own delay is over.
    hold(Fw::KeyUp, 100);
    EXPECT_EQ(parent->pressed, (std::vector<int>{ Fw::KeyUp }));
    parent->pressed.clear();
    edit->setAutoRepeatDelay(0);
    parent->setAutoRepeatDelay(200);
    hold(Fw::KeyUp, 250);
    EXPECT_EQ(parent->pressed, std::vector<int>(3, Fw::KeyUp));
    parent->destroy();
}

// A selection that a shorter text clamped to nothing (selecting was off, so
// the change kept it) is no selection: every edit acts as without one.
TEST_F(TextEditTest, ASelectionClampedEmptyEditsAsNoSelection)
{
    struct StaleCase
    {
        const char* name;
        int selectionStart;
        int selectionEnd;
        int cursor;
        std::function<void(EditProbe&)> act;
        std::string text;
        int cursorAfter;
    };
    const StaleCase cases[] = {
        { "del before the cursor", 6, 9, 3, [](EditProbe& t) { t.del(false); }, "01", 2 },
        { "del after the cursor", 6, 9, 1, [](EditProbe& t) { t.del(true); }, "02", 1 },
        { "Backspace", 6, 9, 3, [](EditProbe& t) { EXPECT_TRUE(t.key(Fw::KeyBackspace)); }, "01", 2 },
        { "Delete", 6, 9, 0, [](EditProbe& t) { EXPECT_TRUE(t.key(Fw::KeyDelete)); }, "12", 0 },
        { "Ctrl+Backspace deletes the word", 6, 9, 3, [](EditProbe& t) { EXPECT_TRUE(t.key(Fw::KeyBackspace, CtrlKeys)); },
          "", 0 },
        { "Ctrl+X needs a selection", 6, 9, 3, [](EditProbe& t) { EXPECT_FALSE(t.key(Fw::KeyX, CtrlKeys)); }, "012", 3 },
        { "typing within the maximum length", 6, 9, 3,
          [](EditProbe& t) {
              t.setMaxLength(4);
              EXPECT_TRUE(t.onKeyText("x"));
          },
          "012x", 4 },
        { "paste", 6, 9, 1, [](EditProbe& t) { t.paste("ab"); }, "0ab12", 3 },
        { "cut gives nothing and keeps the text", 6, 9, 2, [](EditProbe& t) { EXPECT_EQ(t.cut(), ""); }, "012",
          2 },
        // Clamped to [1, 3): still a selection.
        { "a selection clamped but not empty is deleted", 1, 9, 3, [](EditProbe& t) { t.del(false); }, "0", 1 },
    };
    for (const StaleCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto edit = makeEdit(Rect(0, 0, 200, 40), "0123456789");
        edit->setSelectable(false);
        edit->setSelection(c.selectionStart, c.selectionEnd);
        edit->setText("012");
        edit->setCursorPos(c.cursor);
        EXPECT_EQ(edit->hasSelection(), c.selectionStart < 3);
        c.act(*edit);
        EXPECT_EQ(edit->getText(), c.text);
        EXPECT_EQ(edit->getCursorPos(), c.cursorAfter);
    }

    // Extending from a clamped selection starts at the cursor, not at an old anchor.
    auto edit = makeEdit(Rect(0, 0, 200, 40), "0123456789");
    edit->setSelectable(false);
    edit->setSelection(6, 9);
    edit->setText("012");
    edit->setCursorPos(3);
    edit->setSelectable(true);
    edit->key(Fw::KeyLeft, Fw::KeyboardShiftModifier);
    EXPECT_EQ(edit->getSelectionStart(), 2);
    EXPECT_EQ(edit->getSelectionEnd(), 3);
}
