#pragma once

#include <cstdint>

// Windows code pages as published; 0 marks a byte the page leaves undefined.
namespace codepages {

enum class Encoding
{
    Cp1252,
    Cp1250,
    Latin1
};

// Characters of the bytes 0x80-0x9F of Windows-1252.
extern const uint16_t Cp1252High[32];
// Characters of the bytes 0x80-0xFF of Windows-1250.
extern const uint16_t Cp1250High[128];

// The byte (cell code) of a character in an encoding; characters
// U+0100-U+017F outside the page keep their code point; -1 without one.
int characterCode(uint32_t codePoint, Encoding encoding);

}
