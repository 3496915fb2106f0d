#include "app/platform/keytranslator.h"

#include <X11/keysym.h>
#include <X11/XF86keysym.h>

#include <gtest/gtest.h>

namespace {

constexpr KeyTranslator::KeySym NoKeysym = 0;

struct KeyCase
{
    KeyTranslator::KeySym keysym;
    int expected;
};

TEST(KeyTranslationTest, TableGivesTheEngineKeyCodes)
{
    const KeyCase cases[] = {
        { XK_Escape, 1 },        { XK_Tab, 2 },          { XK_ISO_Left_Tab, 2 },  { XK_BackSpace, 3 },
        { XK_Return, 5 },        { XK_KP_Enter, 5 },     { XK_Insert, 6 },        { XK_Delete, 7 },
        { XK_Pause, 8 },         { XK_Print, 9 },        { XK_Home, 10 },         { XK_End, 11 },
        { XK_Prior, 12 },        { XK_Next, 13 },        { XK_Up, 14 },           { XK_Down, 15 },
        { XK_Left, 16 },         { XK_Right, 17 },       { XK_Num_Lock, 18 },     { XK_Scroll_Lock, 19 },
        { XK_Caps_Lock, 20 },    { XK_Control_L, 21 },   { XK_Control_R, 21 },    { XK_Shift_L, 22 },
        { XK_Shift_R, 22 },      { XK_Alt_L, 23 },       { XK_Alt_R, 23 },        { XK_Super_L, 25 },
        { XK_Super_R, 25 },      { XK_Menu, 26 },        { XK_space, 32 },        { XK_0, 48 },
        { XK_9, 57 },            { XK_a, 65 },           { XK_A, 65 },            { XK_z, 90 },
        { XK_Z, 90 },            { XK_semicolon, 59 },   { XK_slash, 47 },        { XK_grave, 96 },
        { XK_bracketleft, 91 },  { XK_backslash, 92 },   { XK_bracketright, 93 }, { XK_apostrophe, 39 },
        { XK_minus, 45 },        { XK_equal, 61 },       { XK_comma, 44 },        { XK_period, 46 },
        { XK_F1, 128 },          { XK_F5, 132 },         { XK_F6, 134 },          { XK_F12, 140 },
        // Not in the table.
        { XK_F13, 0 },           { XK_less, 0 },         { XK_eacute, 0 },        { XK_KP_Multiply, 0 },
        { XK_KP_8, 0 },          { XF86XK_AudioMute, 0 }, { NoKeysym, 0 },        { 0xffffffff, 0 },
    };
    const KeyTranslator translator;
    for (const auto& c : cases)
        EXPECT_EQ(translator.lookup(c.keysym), c.expected) << "keysym 0x" << std::hex << c.keysym;
}

TEST(KeyTranslationTest, KeypadAndModifierRules)
{
    struct Case
    {
        KeyTranslator::KeySym base;
        KeyTranslator::KeySym state;
        bool numLock;
        int expected;
    };
    const Case cases[] = {
        // NumLock off: the keypad's own keys.
        { XK_KP_Insert, XK_KP_Insert, false, Fw::KeyNumpad0 },
        { XK_KP_End, XK_KP_End, false, Fw::KeyNumpad1 },
        { XK_KP_Down, XK_KP_Down, false, Fw::KeyNumpad2 },
        { XK_KP_Next, XK_KP_Next, false, Fw::KeyNumpad3 },
        { XK_KP_Left, XK_KP_Left, false, Fw::KeyNumpad4 },
        { XK_KP_Begin, XK_KP_Begin, false, Fw::KeyNumpad5 },
        { XK_KP_Right, XK_KP_Right, false, Fw::KeyNumpad6 },
        { XK_KP_Home, XK_KP_Home, false, Fw::KeyNumpad7 },
        { XK_KP_Up, XK_KP_Up, false, Fw::KeyNumpad8 },
        { XK_KP_Prior, XK_KP_Prior, false, Fw::KeyNumpad9 },
        // NumLock on: digits are text only, and Shift's navigation keys too.
        { XK_KP_Up, XK_KP_8, true, Fw::KeyUnknown },
        { XK_KP_Insert, XK_KP_0, true, Fw::KeyUnknown },
        { XK_KP_Up, XK_KP_Up, true, Fw::KeyUnknown },
        // The other keypad keys.
        { XK_KP_Delete, XK_KP_Delete, false, Fw::KeyDelete },
        { XK_KP_Delete, XK_KP_Decimal, true, Fw::KeyUnknown },
        { XK_KP_Enter, XK_KP_Enter, true, Fw::KeyEnter },
        { XK_KP_Multiply, XK_KP_Multiply, false, Fw::KeyUnknown },
        { XK_KP_Separator, XK_KP_Separator, false, Fw::KeyUnknown },
        // The dedicated arrows ignore NumLock.
        { XK_Up, XK_Up, true, Fw::KeyUp },
        { XK_Up, XK_Up, false, Fw::KeyUp },
        // The unmodified symbol decides: Shift+a is still A, Shift+1 still 1.
        { XK_a, XK_A, false, Fw::KeyA },
        { XK_1, XK_exclam, false, Fw::Key1 },
        // Modifier keys come from the modifier state, never as key events.
        { XK_Control_L, XK_Control_L, false, Fw::KeyUnknown },
        { XK_Shift_R, XK_Shift_R, false, Fw::KeyUnknown },
        { XK_Alt_L, XK_Meta_L, false, Fw::KeyUnknown },
        { XK_Super_L, XK_Super_L, false, Fw::KeyUnknown },
        { XK_ISO_Level3_Shift, XK_ISO_Level3_Shift, false, Fw::KeyUnknown },
        { NoKeysym, NoKeysym, false, Fw::KeyUnknown },
    };
    const KeyTranslator translator;
    for (const auto& c : cases)
        EXPECT_EQ(translator.translate(c.base, c.state, c.numLock), c.expected)
            << "keysyms 0x" << std::hex << c.base << " / 0x" << c.state << (c.numLock ? " with NumLock" : "");
}

TEST(KeyTranslationTest, CharactersAreLatin1Bytes)
{
    struct Case
    {
        KeyTranslator::KeySym keysym;
        bool ctrl;
        bool alt;
        int expected;
    };
    const Case cases[] = {
        { XK_a, false, false, 'a' },
        { XK_A, false, false, 'A' },
        { XK_space, false, false, ' ' },
        { XK_asciitilde, false, false, '~' },
        { XK_nobreakspace, false, false, 0xA0 },
        { XK_eacute, false, false, 233 },
        { XK_ydiaeresis, false, false, 255 },
        { XK_KP_8, false, false, '8' },
        { XK_KP_Multiply, false, false, '*' },
        { XK_KP_Decimal, false, false, '.' },
        // Control codes: the window drops them, but they are characters.
        { XK_Tab, false, false, 9 },
        { XK_Return, false, false, 13 },
        { XK_BackSpace, false, false, 8 },
        { XK_Escape, false, false, 27 },
        // Keys that type nothing.
        { XK_KP_Up, false, false, -1 },
        { XK_F1, false, false, -1 },
        { XK_Delete, false, false, -1 },
        // Beyond Latin-1: the euro sign and the Unicode key symbols.
        { XK_EuroSign, false, false, 0x20ac },
        { 0x1000436, false, false, 0x436 },
        { 0x100ffff, false, false, 0xffff },
        { NoKeysym, false, false, -1 },
        // Ctrl makes control codes of letters; with Alt (AltGr) it does not;
        // Alt alone types nothing.
        { XK_a, true, false, 1 },
        { XK_Z, true, false, 26 },
        { XK_bracketleft, true, false, 27 },
        { XK_1, true, false, -1 },
        { XK_eacute, true, false, -1 },
        { XK_a, true, true, 'a' },
        { XK_at, true, true, '@' },
        { XK_a, false, true, -1 },
        { XK_Return, false, true, -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeyTranslator::characterOf(c.keysym, c.ctrl, c.alt), c.expected)
            << "keysym 0x" << std::hex << c.keysym << (c.ctrl ? " ctrl" : "") << (c.alt ? " alt" : "");
}

}
