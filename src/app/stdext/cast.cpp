#include "app/stdext/cast.h"

#include "app/stdext/geometryclamp.h"

#include <cstdlib>
#include <limits>

namespace stdext {

namespace {

constexpr bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Reads like a stream's int extraction: leading white space, an optional
// sign, decimal digits; a value beyond 32 bits fails.
bool read_int(std::string_view text, size_t& pos, int& value)
{
    while (pos < text.size() && is_space(text[pos]))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+'))
        negative = text[pos++] == '-';
    const size_t digitsStart = pos;
    int64_t magnitude = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        magnitude = magnitude * 10 + (text[pos++] - '0');
        if (magnitude > int64_t{ std::numeric_limits<int>::max() } + 1)
            return false;
    }
    if (pos == digitsStart)
        return false;
    const int64_t signedValue = negative ? -magnitude : magnitude;
    if (signedValue > std::numeric_limits<int>::max())
        return false;
    value = static_cast<int>(signedValue);
    return true;
}

template<size_t N>
bool read_ints(std::string_view text, int (&values)[N])
{
    size_t pos = 0;
    for (auto& value : values)
        if (!read_int(text, pos, value))
            return false;
    return pos == text.size();
}

std::string join_ints(std::initializer_list<int> values)
{
    std::string text;
    for (const int value : values) {
        if (!text.empty())
            text += ' ';
        text += std::to_string(value);
    }
    return text;
}

}

bool cast(const Point& in, std::string& out)
{
    out = join_ints({ in.x, in.y });
    return true;
}

bool cast(const Size& in, std::string& out)
{
    out = join_ints({ in.width, in.height });
    return true;
}

bool cast(const Rect& in, std::string& out)
{
    out = join_ints({ in.x1, in.y1, in.width(), in.height() });
    return true;
}

bool cast(const Color& in, std::string& out)
{
    out = in.toString();
    return true;
}

bool cast(std::string_view in, Point& out)
{
    int v[2];
    if (!read_ints(in, v))
        return false;
    out = Point(v[0], v[1]);
    return true;
}

bool cast(std::string_view in, Size& out)
{
    int v[2];
    if (!read_ints(in, v))
        return false;
    out = Size(v[0], v[1]);
    return true;
}

bool cast(std::string_view in, Rect& out)
{
    int v[4];
    if (!read_ints(in, v))
        return false;
    // A corner beyond the int range is kept at the geometry limit.
    const int x = clampGeometry(int64_t(v[0]));
    const int y = clampGeometry(int64_t(v[1]));
    out = Rect::fromCorners(x, y, clampGeometry(int64_t(x) + v[2] - 1), clampGeometry(int64_t(y) + v[3] - 1));
    return true;
}

bool cast(const std::string& in, Point& out) { return cast(std::string_view(in), out); }
bool cast(const std::string& in, Size& out) { return cast(std::string_view(in), out); }
bool cast(const std::string& in, Rect& out) { return cast(std::string_view(in), out); }

bool cast(const std::string& in, Color& out)
{
    size_t consumed = 0;
    const auto color = Color::read(in, consumed);
    if (!color || consumed != in.size())
        return false;
    out = *color;
    return true;
}

namespace detail {

bool is_integer_text(std::string_view text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '-' ? i != 0 : (c < '0' || c > '9'))
            return false;
    }
    return true;
}

bool is_float_text(std::string_view text)
{
    bool point = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.') {
            if (point || i == 0 || i + 1 == text.size())
                return false;
            point = true;
        } else if (c == '-' ? i != 0 : (c < '0' || c > '9')) {
            return false;
        }
    }
    return true;
}

// strtol saturates where atol's overflow is undefined; otherwise the same.
long read_integer(const std::string& text) { return std::strtol(text.c_str(), nullptr, 10); }

double read_float(const std::string& text) { return std::atof(text.c_str()); }

Color read_color(const std::string& text)
{
    Color color = Color::white;
    if (!cast(text, color))
        throw_cast_exception();
    return color;
}

}

}
