#pragma once

#include "app/stdext/exception.h"
#include "app/util/color.h"
#include "app/util/point.h"
#include "app/util/rect.h"
#include "app/util/size.h"

#include <concepts>
#include <string>
#include <string_view>

namespace stdext {

// Value to text: integers separated by single blanks (a rectangle as x, y,
// width, height); a colour in its "#rrggbbaa" form. Always true.
bool cast(const Point& in, std::string& out);
bool cast(const Size& in, std::string& out);
bool cast(const Rect& in, std::string& out);
bool cast(const Color& in, std::string& out);

// Text to value: true only when every character belongs to a value or to the
// white space between values (no trailing blank, no unit). On false the
// content of out is unspecified.
bool cast(std::string_view in, Point& out);
bool cast(std::string_view in, Size& out);
bool cast(std::string_view in, Rect& out);
bool cast(const std::string& in, Point& out);
bool cast(const std::string& in, Size& out);
bool cast(const std::string& in, Rect& out);
bool cast(const std::string& in, Color& out);

namespace detail {

// The number text rules: integers take only "-0123456789", floating point
// also one inner "."; a minus sign only first.
bool is_integer_text(std::string_view text);
bool is_float_text(std::string_view text);
long read_integer(const std::string& text);
double read_float(const std::string& text);
Color read_color(const std::string& text);

}

// Throws cast_exception "failed to cast value" when text breaks the rules
// of its type.
template<typename T>
T safe_cast(const std::string& text)
{
    if constexpr (std::same_as<T, std::string>) {
        return text;
    } else if constexpr (std::same_as<T, Color>) {
        return detail::read_color(text);
    } else if constexpr (std::integral<T> && !std::same_as<T, bool>) {
        if (!detail::is_integer_text(text))
            throw_cast_exception();
        return static_cast<T>(detail::read_integer(text));
    } else if constexpr (std::floating_point<T>) {
        if (!detail::is_float_text(text))
            throw_cast_exception();
        return static_cast<T>(detail::read_float(text));
    } else {
        static_assert(sizeof(T) == 0, "safe_cast: no text rule for this type");
    }
}

}
