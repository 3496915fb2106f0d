#pragma once

#include <cstdint>

namespace dialect {

// The positions a survey has to look at, 64 bytes at a time: bit i stands
// for the byte at base + i (none at or past `size`). A candidate is a byte
// that may begin a form or a string or comment (0x21 to 0x3F, "[", "|",
// "~", but for the commonest that begin nothing and digits inside names),
// or the first byte of a name that may be a word the survey tells apart:
// its first two bytes those of "const", "continue", "do", "end",
// "function", "if", "repeat" or "until". The survey decides for each; a
// byte that is no candidate needs no look, so the survey steps over it.
class StopScan
{
public:
    static uint64_t candidates(const char* text, uint32_t base, uint32_t size);
    // The same, a byte at a time: the fallback, and the reference of the tests.
    static uint64_t candidatesBytewise(const char* text, uint32_t base, uint32_t size);
    // Adds the line feeds of [text, text + size) to `lines`; false, and
    // nothing added, when a carriage return is among them.
    static bool lineFeedsOnly(const char* text, uint32_t size, int& lines);

    static constexpr bool nameByte(unsigned char c)
    {
        return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || c == '_' || c >= 0x80;
    }
    // The commonest bytes from 0x21 to 0x3F that begin nothing are left out.
    static constexpr bool symbol(unsigned char c)
    {
        return (c >= 0x21 && c <= 0x3F && c != ')' && c != ',' && c != '=') || c == '[' || c == '|' || c == '~';
    }
    // A point is a candidate only before what makes it more than a point
    // (a digit, or another point), or as the last byte looked at.
    static constexpr bool dotFollower(unsigned char c) { return (c >= '0' && c <= '9') || c == '.'; }
    static constexpr bool wordStart(unsigned char c) { return secondOfWord(c) != 0; }
    // The byte after a word's first: 0 for a byte no such word begins with.
    static constexpr unsigned char secondOfWord(unsigned char c)
    {
        switch (c) {
        case 'c': case 'd': return 'o';
        case 'e': case 'u': return 'n';
        case 'f': return 'u';
        case 'i': return 'f';
        case 'r': return 'e';
        default: return 0;
        }
    }
};

}
