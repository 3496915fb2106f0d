#pragma once

#include "app/const.h"

#include <boost/unordered/unordered_flat_map.hpp>

// Turns the window system's key symbols into the engine's key codes and
// character codes. Key symbols are passed as plain numbers so that no
// window-system header leaks out of the platform layer.
class KeyTranslator
{
public:
    using KeySym = unsigned long;

    KeyTranslator();

    // The table alone: the key code of a symbol, KeyUnknown when the table
    // does not hold it. Modifier keys have their codes here.
    Fw::Key lookup(KeySym keysym) const;

    // The key of a key message. baseKeysym is the symbol of the key without
    // any modifier, stateKeysym the one the modifiers select (they differ on
    // the keypad, where NumLock chooses between digits and navigation).
    // Modifier keys give KeyUnknown: they are read from the modifier state.
    Fw::Key translate(KeySym baseKeysym, KeySym stateKeysym, bool numLockActive) const;

    // The Unicode code point a key with this symbol types, control codes
    // included (8 backspace, 9 tab, 13 return, 27 escape);
    // -1 when the key types nothing. Ctrl without Alt turns the ASCII
    // letters and @[\]^_ into control codes and silences the other
    // characters; Alt without Ctrl silences every key.
    static int characterOf(KeySym keysym, bool ctrlHeld, bool altHeld);

private:
    boost::unordered_flat_map<KeySym, Fw::Key> m_keyMap;
};
