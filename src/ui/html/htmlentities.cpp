#include "ui/html/htmlparser.h"

#include "app/stdext/string.h"

#include <utf8.h>

#include <cctype>
#include <cstdint>
#include <optional>

namespace {

int digitValue(char c, int base)
{
    if (base == 16)
        return stdext::hex_digit_value(c);
    return c >= '0' && c <= '9' ? c - '0' : -1;
}

// Reads like the standard string-to-long conversion (blanks and a sign
// first, digits up to the first other byte); no digit or a value outside
// the 32-bit range is unreadable. Stops early on overflow, so a huge digit
// run costs no more than its first few bytes.
std::optional<int64_t> readNumber(std::string_view text, int base)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int64_t value = 0;
    bool any = false;
    for (; i < text.size(); ++i) {
        const int digit = digitValue(text[i], base);
        if (digit < 0)
            break;
        any = true;
        value = value * base + digit;
        if (value > int64_t(INT32_MAX) + 1)
            return std::nullopt;
    }
    if (!any)
        return std::nullopt;
    value = negative ? -value : value;
    if (value > INT32_MAX || value < INT32_MIN)
        return std::nullopt;
    return value;
}

bool appendReference(std::string_view name, std::string& out)
{
    if (name == "amp")
        out += '&';
    else if (name == "lt")
        out += '<';
    else if (name == "gt")
        out += '>';
    else if (name == "quot")
        out += '"';
    else if (name == "apos")
        out += '\'';
    else if (name == "nbsp")
        out += '\xA0'; // a single byte: the glyph decoding reads it as Latin-1
    else if (!name.empty() && name[0] == '#') {
        const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
        const auto value = readNumber(name.substr(hex ? 2 : 1), hex ? 16 : 10);
        if (!value || *value < 1 || *value > 0x10FFFF)
            return false;
        // utfcpp refuses surrogates; they are written in the same three-byte form.
        if (*value >= 0xD800 && *value <= 0xDFFF) {
            const auto cp = static_cast<uint32_t>(*value);
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else
            utf8::append(static_cast<uint32_t>(*value), std::back_inserter(out));
    } else
        return false;
    return true;
}

}

void appendDecodedHtml(std::string_view text, std::string& out)
{
    size_t amp = text.find('&');
    if (amp == std::string_view::npos) {
        out.append(text);
        return;
    }
    out.reserve(out.size() + text.size());
    out.append(text.substr(0, amp));
    // The next ";" is remembered, so a long run of "&" without one stays linear.
    size_t semicolon = text.find(';', amp);
    size_t i = amp;
    while (i < text.size()) {
        const char c = text[i];
        if (c != '&') {
            const size_t next = text.find('&', i);
            const size_t end = next == std::string_view::npos ? text.size() : next;
            out.append(text.substr(i, end - i));
            i = end;
            continue;
        }
        if (semicolon != std::string_view::npos && semicolon <= i)
            semicolon = text.find(';', i + 1);
        if (semicolon == std::string_view::npos || !appendReference(text.substr(i + 1, semicolon - i - 1), out)) {
            out += '&';
            ++i;
            continue;
        }
        i = semicolon + 1;
    }
}

std::string decodeHtmlEntities(std::string_view text)
{
    std::string out;
    appendDecodedHtml(text, out);
    return out;
}
