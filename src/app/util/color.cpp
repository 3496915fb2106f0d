#include "app/util/color.h"

#include "app/stdext/string.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <istream>
#include <ostream>
#include <stdexcept>
#include <vector>

namespace {

struct NamedColor
{
    std::string_view name;
    uint32_t rgb; // written 0xRRGGBB
};

// CSS Color Module Level 4 names, sorted by name in byte order.
constexpr NamedColor cssColors[] = {
    { "aliceblue", 0xf0f8ff },
    { "antiquewhite", 0xfaebd7 },
    { "aqua", 0x00ffff },
    { "aquamarine", 0x7fffd4 },
    { "azure", 0xf0ffff },
    { "beige", 0xf5f5dc },
    { "bisque", 0xffe4c4 },
    { "black", 0x000000 },
    { "blanchedalmond", 0xffebcd },
    { "blue", 0x0000ff },
    { "blueviolet", 0x8a2be2 },
    { "brown", 0xa52a2a },
    { "burlywood", 0xdeb887 },
    { "cadetblue", 0x5f9ea0 },
    { "chartreuse", 0x7fff00 },
    { "chocolate", 0xd2691e },
    { "coral", 0xff7f50 },
    { "cornflowerblue", 0x6495ed },
    { "cornsilk", 0xfff8dc },
    { "crimson", 0xdc143c },
    { "cyan", 0x00ffff },
    { "darkblue", 0x00008b },
    { "darkcyan", 0x008b8b },
    { "darkgoldenrod", 0xb8860b },
    { "darkgray", 0xa9a9a9 },
    { "darkgreen", 0x006400 },
    { "darkgrey", 0xa9a9a9 },
    { "darkkhaki", 0xbdb76b },
    { "darkmagenta", 0x8b008b },
    { "darkolivegreen", 0x556b2f },
    { "darkorange", 0xff8c00 },
    { "darkorchid", 0x9932cc },
    { "darkred", 0x8b0000 },
    { "darksalmon", 0xe9967a },
    { "darkseagreen", 0x8fbc8f },
    { "darkslateblue", 0x483d8b },
    { "darkslategray", 0x2f4f4f },
    { "darkslategrey", 0x2f4f4f },
    { "darkturquoise", 0x00ced1 },
    { "darkviolet", 0x9400d3 },
    { "deeppink", 0xff1493 },
    { "deepskyblue", 0x00bfff },
    { "dimgray", 0x696969 },
    { "dimgrey", 0x696969 },
    { "dodgerblue", 0x1e90ff },
    { "firebrick", 0xb22222 },
    { "floralwhite", 0xfffaf0 },
    { "forestgreen", 0x228b22 },
    { "fuchsia", 0xff00ff },
    { "gainsboro", 0xdcdcdc },
    { "ghostwhite", 0xf8f8ff },
    { "gold", 0xffd700 },
    { "goldenrod", 0xdaa520 },
    { "gray", 0x808080 },
    { "green", 0x008000 },
    { "greenyellow", 0xadff2f },
    { "grey", 0x808080 },
    { "honeydew", 0xf0fff0 },
    { "hotpink", 0xff69b4 },
    { "indianred", 0xcd5c5c },
    { "indigo", 0x4b0082 },
    { "ivory", 0xfffff0 },
    { "khaki", 0xf0e68c },
    { "lavender", 0xe6e6fa },
    { "lavenderblush", 0xfff0f5 },
    { "lawngreen", 0x7cfc00 },
    { "lemonchiffon", 0xfffacd },
    { "lightblue", 0xadd8e6 },
    { "lightcoral", 0xf08080 },
    { "lightcyan", 0xe0ffff },
    { "lightgoldenrodyellow", 0xfafad2 },
    { "lightgray", 0xd3d3d3 },
    { "lightgreen", 0x90ee90 },
    { "lightgrey", 0xd3d3d3 },
    { "lightpink", 0xffb6c1 },
    { "lightsalmon", 0xffa07a },
    { "lightseagreen", 0x20b2aa },
    { "lightskyblue", 0x87cefa },
    { "lightslategray", 0x778899 },
    { "lightslategrey", 0x778899 },
    { "lightsteelblue", 0xb0c4de },
    { "lightyellow", 0xffffe0 },
    { "lime", 0x00ff00 },
    { "limegreen", 0x32cd32 },
    { "linen", 0xfaf0e6 },
    { "magenta", 0xff00ff },
    { "maroon", 0x800000 },
    { "mediumaquamarine", 0x66cdaa },
    { "mediumblue", 0x0000cd },
    { "mediumorchid", 0xba55d3 },
    { "mediumpurple", 0x9370db },
    { "mediumseagreen", 0x3cb371 },
    { "mediumslateblue", 0x7b68ee },
    { "mediumspringgreen", 0x00fa9a },
    { "mediumturquoise", 0x48d1cc },
    { "mediumvioletred", 0xc71585 },
    { "midnightblue", 0x191970 },
    { "mintcream", 0xf5fffa },
    { "mistyrose", 0xffe4e1 },
    { "moccasin", 0xffe4b5 },
    { "navajowhite", 0xffdead },
    { "navy", 0x000080 },
    { "oldlace", 0xfdf5e6 },
    { "olive", 0x808000 },
    { "olivedrab", 0x6b8e23 },
    { "orange", 0xffa500 },
    { "orangered", 0xff4500 },
    { "orchid", 0xda70d6 },
    { "palegoldenrod", 0xeee8aa },
    { "palegreen", 0x98fb98 },
    { "paleturquoise", 0xafeeee },
    { "palevioletred", 0xdb7093 },
    { "papayawhip", 0xffefd5 },
    { "peachpuff", 0xffdab9 },
    { "peru", 0xcd853f },
    { "pink", 0xffc0cb },
    { "plum", 0xdda0dd },
    { "powderblue", 0xb0e0e6 },
    { "purple", 0x800080 },
    { "rebeccapurple", 0x663399 },
    { "red", 0xff0000 },
    { "rosybrown", 0xbc8f8f },
    { "royalblue", 0x4169e1 },
    { "saddlebrown", 0x8b4513 },
    { "salmon", 0xfa8072 },
    { "sandybrown", 0xf4a460 },
    { "seagreen", 0x2e8b57 },
    { "seashell", 0xfff5ee },
    { "sienna", 0xa0522d },
    { "silver", 0xc0c0c0 },
    { "skyblue", 0x87ceeb },
    { "slateblue", 0x6a5acd },
    { "slategray", 0x708090 },
    { "slategrey", 0x708090 },
    { "snow", 0xfffafa },
    { "springgreen", 0x00ff7f },
    { "steelblue", 0x4682b4 },
    { "tan", 0xd2b48c },
    { "teal", 0x008080 },
    { "thistle", 0xd8bfd8 },
    { "tomato", 0xff6347 },
    { "turquoise", 0x40e0d0 },
    { "violet", 0xee82ee },
    { "wheat", 0xf5deb3 },
    { "white", 0xffffff },
    { "whitesmoke", 0xf5f5f5 },
    { "yellow", 0xffff00 },
    { "yellowgreen", 0x9acd32 },
};

static_assert(std::size(cssColors) == 148);
static_assert(std::is_sorted(std::begin(cssColors), std::end(cssColors),
                             [](const NamedColor& a, const NamedColor& b) { return a.name < b.name; }));

struct EngineColor
{
    std::string_view name;
    const Color& color;
};

const EngineColor engineColors[] = {
    { "alpha", Color::alpha },         { "black", Color::black },           { "white", Color::white },
    { "red", Color::red },             { "darkRed", Color::darkRed },       { "green", Color::green },
    { "darkGreen", Color::darkGreen }, { "blue", Color::blue },             { "darkBlue", Color::darkBlue },
    { "pink", Color::pink },           { "darkPink", Color::darkPink },     { "yellow", Color::yellow },
    { "darkYellow", Color::darkYellow }, { "teal", Color::teal },           { "darkTeal", Color::darkTeal },
    { "gray", Color::gray },           { "darkGray", Color::darkGray },     { "lightGray", Color::lightGray },
    { "orange", Color::orange },
};

constexpr bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int clampByte(double value)
{
    if (std::isnan(value))
        return 0;
    return static_cast<int>(std::clamp(std::round(value), 0.0, 255.0));
}

// Integer pieces read like std::stoi: a piece without a leading number or
// beyond 32 bits throws the standard invalid-argument or out-of-range error.
int componentValue(const std::string& piece)
{
    if (piece.ends_with('%'))
        return clampByte(std::stod(piece) * 255.0 / 100.0);
    return std::clamp(std::stoi(piece), 0, 255);
}

int alphaValue(const std::string& piece)
{
    if (piece.ends_with('%'))
        return clampByte(std::stod(piece) * 255.0 / 100.0);
    if (piece.find_first_of(".eE") != std::string::npos) {
        const double fraction = std::stod(piece);
        if (fraction < 0)
            return 0;
        if (fraction > 1)
            return 255;
        return clampByte(fraction * 255.0);
    }
    return componentValue(piece);
}

// Leading number only; a piece without one reads as 0.
double leadingNumber(const std::string& piece)
{
    const double value = std::strtod(piece.c_str(), nullptr);
    return std::isnan(value) ? 0.0 : value;
}

double unitValue(const std::string& piece)
{
    double value = leadingNumber(piece);
    if (piece.ends_with('%'))
        value /= 100.0;
    return std::clamp(value, 0.0, 1.0);
}

double hueToRgb(double p, double q, double t)
{
    if (t < 0)
        t += 1;
    if (t > 1)
        t -= 1;
    if (t < 1.0 / 6)
        return p + (q - p) * 6 * t;
    if (t < 1.0 / 2)
        return q;
    if (t < 2.0 / 3)
        return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

Color hslColor(double hue, double saturation, double lightness, int alpha)
{
    hue = std::fmod(hue, 360.0);
    if (std::isnan(hue))
        hue = 0;
    if (hue < 0)
        hue += 360.0;
    hue /= 360.0;
    double r = lightness;
    double g = lightness;
    double b = lightness;
    if (saturation != 0) {
        const double q =
            lightness < 0.5 ? lightness * (1 + saturation) : lightness + saturation - lightness * saturation;
        const double p = 2 * lightness - q;
        r = hueToRgb(p, q, hue + 1.0 / 3);
        g = hueToRgb(p, q, hue);
        b = hueToRgb(p, q, hue - 1.0 / 3);
    }
    return Color(clampByte(r * 255), clampByte(g * 255), clampByte(b * 255), alpha);
}

std::vector<std::string> splitArguments(std::string_view args)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    while (true) {
        const size_t comma = args.find(',', start);
        pieces.emplace_back(args.substr(start, comma - start));
        if (comma == std::string_view::npos)
            return pieces;
        start = comma + 1;
    }
}

bool isFunctionStart(std::string_view word)
{
    return word.starts_with("rgb(") || word.starts_with("rgba(") || word.starts_with("hsl(") ||
           word.starts_with("hsla(");
}

std::optional<Color> readFunction(std::string_view word)
{
    std::string copy(word);
    stdext::erase_whitespace(copy);
    const bool rgb = copy.starts_with("rgb(");
    const bool rgba = copy.starts_with("rgba(");
    const bool hsl = copy.starts_with("hsl(");
    const bool hsla = copy.starts_with("hsla(");
    if (!rgb && !rgba && !hsl && !hsla)
        return std::nullopt;
    const size_t open = copy.find('(');
    const size_t close = copy.rfind(')');
    if (close == std::string::npos || close <= open + 1)
        return std::nullopt;
    const auto pieces = splitArguments(std::string_view(copy).substr(open + 1, close - open - 1));
    const size_t wanted = (rgba || hsla) ? 4 : 3;
    if (pieces.size() != wanted)
        return std::nullopt;
    const int alpha = wanted == 4 ? alphaValue(pieces[3]) : 255;
    if (rgb || rgba)
        return Color(componentValue(pieces[0]), componentValue(pieces[1]), componentValue(pieces[2]), alpha);
    return hslColor(leadingNumber(pieces[0]), unitValue(pieces[1]), unitValue(pieces[2]), alpha);
}

std::optional<Color> readHexWord(std::string_view word)
{
    std::string digits;
    if (word.size() == 3 || word.size() == 4) {
        for (const char c : word)
            digits.append(2, c);
    } else if (word.size() == 6 || word.size() == 8) {
        digits = word;
    } else {
        return std::nullopt;
    }
    const auto pair = [&](size_t i) {
        return static_cast<float>(stdext::hex_to_dec(std::string_view(digits).substr(i * 2, 2)) / 255.0);
    };
    const float r = pair(0);
    const float g = pair(1);
    const float b = pair(2);
    const float a = digits.size() == 8 ? pair(3) : 1.0f;
    return Color(r, g, b, a);
}

std::optional<Color> readNamed(std::string_view word)
{
    for (const auto& entry : engineColors)
        if (entry.name == word)
            return entry.color;
    return std::nullopt;
}

std::optional<Color> readCssName(std::string_view word)
{
    std::string lower(word);
    stdext::tolower(lower);
    if (lower == "transparent")
        return Color::alpha;
    const auto it = std::lower_bound(std::begin(cssColors), std::end(cssColors), lower,
                                     [](const NamedColor& entry, const std::string& name) { return entry.name < name; });
    if (it == std::end(cssColors) || it->name != lower)
        return std::nullopt;
    return Color(0xFF000000u | (it->rgb & 0xFF) << 16 | (it->rgb & 0xFF00) | (it->rgb >> 16 & 0xFF));
}

size_t skipSpace(std::string_view text, size_t pos)
{
    while (pos < text.size() && isSpace(text[pos]))
        ++pos;
    return pos;
}

size_t wordEnd(std::string_view text, size_t pos)
{
    while (pos < text.size() && !isSpace(text[pos]))
        ++pos;
    return pos;
}

}

Color::Color(std::string_view text)
{
    size_t consumed = 0;
    if (const auto color = read(text, consumed))
        *this = *color;
}

std::optional<Color> Color::read(std::string_view text, size_t& consumed)
{
    consumed = 0;
    if (text.starts_with('#')) {
        const size_t start = skipSpace(text, 1);
        const size_t end = wordEnd(text, start);
        auto color = readHexWord(text.substr(start, end - start));
        if (color)
            consumed = end;
        return color;
    }

    const size_t start = skipSpace(text, 0);
    size_t end = wordEnd(text, start);
    if (end == start)
        return std::nullopt;
    std::string_view word = text.substr(start, end - start);
    // A function written with blanks inside is read up to its ")".
    if (word.size() > 3 && isFunctionStart(word) && word.find(')') == std::string_view::npos) {
        const size_t close = text.find(')', end);
        end = close == std::string_view::npos ? text.size() : close + 1;
        word = text.substr(start, end - start);
    }

    if (auto color = readNamed(word)) {
        consumed = end;
        return color;
    }
    if (auto color = readFunction(word)) {
        consumed = skipSpace(text, end);
        return color;
    }
    if (auto color = readCssName(word)) {
        consumed = end;
        return color;
    }
    return std::nullopt;
}

void Color::setRed(float red)
{
    if (m_red == red)
        return;
    m_red = red;
    update();
}

void Color::setGreen(float green)
{
    if (m_green == green)
        return;
    m_green = green;
    update();
}

void Color::setBlue(float blue)
{
    if (m_blue == blue)
        return;
    m_blue = blue;
    update();
}

void Color::setAlpha(float alpha)
{
    if (m_alpha == alpha)
        return;
    m_alpha = alpha;
    update();
}

std::string Color::toString() const
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text(9, '#');
    for (int i = 0; i < 4; ++i) {
        const uint32_t byte = m_rgba >> (8 * i) & 0xFF;
        text[1 + i * 2] = digits[byte >> 4];
        text[2 + i * 2] = digits[byte & 0xF];
    }
    return text;
}

std::ostream& operator<<(std::ostream& out, const Color& color)
{
    out << color.toString();
    out << std::dec << std::setfill(' ');
    return out;
}

std::istream& operator>>(std::istream& in, Color& color)
{
    const auto start = in.tellg();
    const auto putBack = [&] {
        in.clear();
        in.seekg(start);
    };

    std::optional<Color> result;
    if (in.peek() == '#') {
        in.get();
        std::string word;
        in >> word;
        result = readHexWord(word);
    } else {
        std::string word;
        if (!(in >> word)) {
            putBack();
            return in;
        }
        if (word.size() > 3 && isFunctionStart(word) && word.find(')') == std::string::npos) {
            std::string rest;
            std::getline(in, rest, ')');
            word += rest;
            if (!in.eof())
                word += ')';
        }
        result = readNamed(word);
        if (!result) {
            result = readFunction(word);
            if (result)
                in >> std::ws;
        }
        if (!result)
            result = readCssName(word);
    }

    if (!result) {
        putBack();
        return in;
    }
    color = *result;
    return in;
}
