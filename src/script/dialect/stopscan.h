#pragma once

#include <cstdint>

namespace dialect {

// The positions a survey has to look at, 64 bytes at a time: bit i stands
// for the byte at base + i (none at or past `size`). A candidate is a byte
// that may begin a form or a string or comment (0x21 to 0x3F, "[", "|",
// "~", but for the commonest that begin nothing), or the first byte of a
// name the survey tells apart ("c" looking for forms; "c", "d", "e", "f",
// "i", "r", "u" and line ends too reading for blocks). The survey decides
// for each; a byte that is no candidate needs no look, so the survey steps
// over it.
enum class Look : uint8_t { Forms, Blocks };

class StopScan
{
public:
    template<Look L>
    static uint64_t candidates(const char* text, uint32_t base, uint32_t size);
    // The same, a byte at a time: the fallback, and the reference of the tests.
    template<Look L>
    static uint64_t candidatesBytewise(const char* text, uint32_t base, uint32_t size);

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
    template<Look L>
    static constexpr bool wordStart(unsigned char c)
    {
        if constexpr (L == Look::Forms)
            return c == 'c';
        else
            return (c >= 'c' && c <= 'f') || c == 'i' || c == 'r' || c == 'u';
    }
    template<Look L>
    static constexpr bool lineEnd(unsigned char c)
    {
        return L == Look::Blocks && (c == '\n' || c == '\r');
    }
};

}
