#include "app/platform/keytranslator.h"

#include <X11/keysym.h>

#include <utility>

namespace {

constexpr std::pair<KeyTranslator::KeySym, Fw::Key> NamedKeys[] = {
    { XK_Escape, Fw::KeyEscape },
    { XK_Tab, Fw::KeyTab },
    { XK_ISO_Left_Tab, Fw::KeyTab },
    { XK_BackSpace, Fw::KeyBackspace },
    { XK_Return, Fw::KeyEnter },
    { XK_KP_Enter, Fw::KeyEnter },
    { XK_Insert, Fw::KeyInsert },
    { XK_Delete, Fw::KeyDelete },
    // The keypad's decimal key sends Delete while NumLock is off.
    { XK_KP_Delete, Fw::KeyDelete },
    { XK_Pause, Fw::KeyPause },
    { XK_Break, Fw::KeyPause },
    { XK_Print, Fw::KeyPrintScreen },
    { XK_Sys_Req, Fw::KeyPrintScreen },
    { XK_Home, Fw::KeyHome },
    { XK_End, Fw::KeyEnd },
    { XK_Prior, Fw::KeyPageUp },
    { XK_Next, Fw::KeyPageDown },
    { XK_Up, Fw::KeyUp },
    { XK_Down, Fw::KeyDown },
    { XK_Left, Fw::KeyLeft },
    { XK_Right, Fw::KeyRight },
    { XK_Num_Lock, Fw::KeyNumLock },
    { XK_Scroll_Lock, Fw::KeyScrollLock },
    { XK_Caps_Lock, Fw::KeyCapsLock },
    { XK_Control_L, Fw::KeyCtrlCmd },
    { XK_Control_R, Fw::KeyCtrlCmd },
    { XK_Shift_L, Fw::KeyShift },
    { XK_Shift_R, Fw::KeyShift },
    { XK_Alt_L, Fw::KeyAltOpt },
    { XK_Alt_R, Fw::KeyAltOpt },
    { XK_ISO_Level3_Shift, Fw::KeyAltOpt },
    { XK_Super_L, Fw::KeyMeta },
    { XK_Super_R, Fw::KeyMeta },
    { XK_Menu, Fw::KeyMenu },
    { XK_space, Fw::KeySpace },
    { XK_semicolon, Fw::KeySemicolon },
    { XK_slash, Fw::KeySlash },
    { XK_grave, Fw::KeyGrave },
    { XK_bracketleft, Fw::KeyLeftBracket },
    { XK_backslash, Fw::KeyBackslash },
    { XK_bracketright, Fw::KeyRightBracket },
    { XK_apostrophe, Fw::KeyApostrophe },
    { XK_minus, Fw::KeyMinus },
    { XK_equal, Fw::KeyEqual },
    { XK_comma, Fw::KeyComma },
    { XK_period, Fw::KeyPeriod },
    { XK_F1, Fw::KeyF1 },
    { XK_F2, Fw::KeyF2 },
    { XK_F3, Fw::KeyF3 },
    { XK_F4, Fw::KeyF4 },
    { XK_F5, Fw::KeyF5 },
    { XK_F6, Fw::KeyF6 },
    { XK_F7, Fw::KeyF7 },
    { XK_F8, Fw::KeyF8 },
    { XK_F9, Fw::KeyF9 },
    { XK_F10, Fw::KeyF10 },
    { XK_F11, Fw::KeyF11 },
    { XK_F12, Fw::KeyF12 },
};

// What the keypad's digit keys send while NumLock is off.
constexpr std::pair<KeyTranslator::KeySym, Fw::Key> KeypadNavigationKeys[] = {
    { XK_KP_Insert, Fw::KeyNumpad0 }, { XK_KP_End, Fw::KeyNumpad1 },  { XK_KP_Down, Fw::KeyNumpad2 },
    { XK_KP_Next, Fw::KeyNumpad3 },   { XK_KP_Left, Fw::KeyNumpad4 }, { XK_KP_Begin, Fw::KeyNumpad5 },
    { XK_KP_Right, Fw::KeyNumpad6 },  { XK_KP_Home, Fw::KeyNumpad7 }, { XK_KP_Up, Fw::KeyNumpad8 },
    { XK_KP_Prior, Fw::KeyNumpad9 },
};

constexpr std::pair<KeyTranslator::KeySym, char> KeypadCharacters[] = {
    { XK_KP_Space, ' ' },    { XK_KP_Tab, '\t' },     { XK_KP_Enter, '\r' },    { XK_KP_Equal, '=' },
    { XK_KP_Multiply, '*' }, { XK_KP_Add, '+' },      { XK_KP_Separator, ',' }, { XK_KP_Subtract, '-' },
    { XK_KP_Decimal, '.' },  { XK_KP_Divide, '/' },
};

bool isKeypadKeysym(KeyTranslator::KeySym keysym) { return keysym >= XK_KP_Space && keysym <= XK_KP_Equal; }

bool isModifierKey(Fw::Key key)
{
    return key == Fw::KeyCtrlCmd || key == Fw::KeyShift || key == Fw::KeyAltOpt || key == Fw::KeyMeta;
}

int plainCharacterOf(KeyTranslator::KeySym keysym)
{
    // Latin-1 symbols carry their character's code, the Unicode ones the
    // code point above a fixed base.
    if ((keysym >= 0x20 && keysym <= 0x7e) || (keysym >= 0xa0 && keysym <= 0xff))
        return static_cast<int>(keysym);
    constexpr KeyTranslator::KeySym UnicodeBase = 0x01000000;
    if (keysym >= UnicodeBase + 0x100 && keysym <= UnicodeBase + 0x10ffff)
        return static_cast<int>(keysym - UnicodeBase);
    if (keysym == XK_EuroSign)
        return 0x20ac;
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9)
        return '0' + static_cast<int>(keysym - XK_KP_0);
    for (const auto& [sym, character] : KeypadCharacters) {
        if (sym == keysym)
            return character;
    }
    switch (keysym) {
        case XK_BackSpace:
            return '\b';
        case XK_Tab:
        case XK_ISO_Left_Tab:
            return '\t';
        case XK_Linefeed:
            return '\n';
        case XK_Return:
            return '\r';
        case XK_Escape:
            return 27;
        default:
            return -1;
    }
}

}

KeyTranslator::KeyTranslator()
{
    for (const auto& [keysym, key] : NamedKeys)
        m_keyMap.emplace(keysym, key);
    for (int i = 0; i < 10; ++i)
        m_keyMap.emplace(XK_0 + i, static_cast<Fw::Key>(Fw::Key0 + i));
    for (int i = 0; i < 26; ++i) {
        m_keyMap.emplace(XK_a + i, static_cast<Fw::Key>(Fw::KeyA + i));
        m_keyMap.emplace(XK_A + i, static_cast<Fw::Key>(Fw::KeyA + i));
    }
}

Fw::Key KeyTranslator::lookup(KeySym keysym) const
{
    const auto it = m_keyMap.find(keysym);
    return it == m_keyMap.end() ? Fw::KeyUnknown : it->second;
}

Fw::Key KeyTranslator::translate(KeySym baseKeysym, KeySym stateKeysym, bool numLockActive) const
{
    Fw::Key key = Fw::KeyUnknown;
    if (isKeypadKeysym(baseKeysym)) {
        // Keypad digits only type text; with NumLock off the same keys are
        // the keypad keys.
        for (const auto& [sym, numpadKey] : KeypadNavigationKeys) {
            if (sym == stateKeysym)
                return numLockActive ? Fw::KeyUnknown : numpadKey;
        }
        key = lookup(stateKeysym);
    } else {
        key = lookup(baseKeysym);
    }
    return isModifierKey(key) ? Fw::KeyUnknown : key;
}

int KeyTranslator::characterOf(KeySym keysym, bool ctrlHeld, bool altHeld)
{
    const int character = plainCharacterOf(keysym);
    // Alt alone makes a key a shortcut; Ctrl with Alt is AltGr on many
    // keyboards and types as usual.
    if (altHeld && !ctrlHeld)
        return -1;
    if (character < 32 || !ctrlHeld || altHeld)
        return character;
    if (character >= 0x40 && character <= 0x7f)
        return character & 0x1f;
    return -1;
}
