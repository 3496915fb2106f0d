// Every text reader of the value helpers on arbitrary bytes: they may refuse
// with their own exceptions, never read outside the input.
#include "app/stdext/cast.h"
#include "app/stdext/string.h"
#include "app/stdext/uri.h"
#include "app/util/color.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

template<typename F>
void refusing(F&& f)
{
    try {
        f();
    } catch (const stdext::exception&) {
    } catch (const std::invalid_argument&) {
    } catch (const std::out_of_range&) {
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    refusing([&] {
        size_t consumed = 0;
        Color::read(text, consumed);
        if (consumed > text.size())
            __builtin_trap();
    });
    refusing([&] {
        std::istringstream in(text);
        Color color;
        in >> color >> color;
    });
    refusing([&] { stdext::hex_to_dec(text); });
    refusing([&] { stdext::split<float>(text, " ,"); });
    refusing([&] { stdext::split<int>(text, " ,"); });
    refusing([&] { stdext::split<Color>(text, " "); });

    Rect rect;
    stdext::cast(text, rect);
    Point point;
    stdext::cast(text, point);
    stdext::parse_url(text);
    stdext::to_rounded_int(text);
    stdext::extract_integers(text);

    const std::u16string wide = stdext::utf8_to_utf16(text);
    if (stdext::is_valid_utf8(text) && stdext::utf16_to_utf8(wide) != text)
        __builtin_trap();
    stdext::utf8_to_latin1(text);
    stdext::latin1_to_utf8(text);
    std::u16string raw(size / 2, u'\0');
    for (size_t i = 0; i + 1 < size; i += 2)
        raw[i / 2] = static_cast<char16_t>(data[i] | data[i + 1] << 8);
    stdext::utf16_to_latin1(raw);

    std::string edited = text;
    stdext::trim(edited);
    stdext::ucwords(edited);
    stdext::replace_all(edited, "a", "aa");
    return 0;
}
