// Decodes arbitrary bytes three ways: glyph codes for the whole text, and
// character by character with both the decoder and the length function.
// The text is copied into a buffer of its exact size so that a read past
// the end is caught by the sanitizer.
#include "graphics/text/textglyphs.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto exact = std::make_unique<char[]>(size);
    std::copy(data, data + size, exact.get());
    const char* begin = exact.get();
    const char* end = begin + size;

    std::vector<uint16_t> codes(3, 7);
    decodeTextGlyphs(std::string_view(begin, size), codes);
    if (codes.size() != size)
        __builtin_trap();

    const std::string text(begin, size);
    size_t i = 0;
    while (i < size) {
        int length = 0;
        decodeUtf8Char(begin + i, end, length);
        if (length < 1 || length > 4 || i + length > size || length != utf8CharLength(text, static_cast<int>(i)))
            __builtin_trap();
        // Continuation positions hold 0; a glyph code is one of the 405.
        if (codes[i] >= 405)
            __builtin_trap();
        for (int k = 1; k < length; ++k) {
            if (codes[i + k] != 0)
                __builtin_trap();
        }
        i += length;
    }
    if (utf8CharLength(text, static_cast<int>(size)) != 0 || utf8CharLength(text, -1) != 0)
        __builtin_trap();
    return 0;
}
