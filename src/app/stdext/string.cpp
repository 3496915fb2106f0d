#include "app/stdext/string.h"

#include "app/stdext/exception.h"

#include <utf8cpp/utf8.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <limits>

namespace stdext {

namespace {

constexpr bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Digits past the 64-bit range keep the largest value instead of wrapping.
constexpr int64_t append_digit(int64_t value, int digit)
{
    constexpr int64_t max = std::numeric_limits<int64_t>::max();
    if (value > (max - digit) / 10)
        return max;
    return value * 10 + digit;
}

}

void tolower(std::string& text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
}

void toupper(std::string& text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
}

void ltrim(std::string& text)
{
    const auto first = std::find_if_not(text.begin(), text.end(), is_space);
    text.erase(text.begin(), first);
}

void rtrim(std::string& text)
{
    const auto last = std::find_if_not(text.rbegin(), text.rend(), is_space);
    text.erase(last.base(), text.end());
}

void trim(std::string& text)
{
    ltrim(text);
    rtrim(text);
}

void ucwords(std::string& text)
{
    bool wordStart = true;
    for (char& c : text) {
        if (wordStart && c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        wordStart = is_space(c);
    }
}

void erase_whitespace(std::string& text) { std::erase_if(text, is_space); }

void replace_all(std::string& text, std::string_view search, std::string_view replacement)
{
    // An empty search would match forever at the same place.
    if (search.empty())
        return;
    size_t pos = 0;
    while ((pos = text.find(search, pos)) != std::string::npos) {
        text.replace(pos, search.size(), replacement);
        pos += replacement.size();
    }
}

std::vector<std::string> split(std::string_view text, std::string_view separators)
{
    std::vector<std::string> pieces;
    if (separators.empty()) {
        if (!text.empty())
            pieces.emplace_back(text);
        return pieces;
    }
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t start = text.find_first_not_of(separators, pos);
        if (start == std::string_view::npos)
            break;
        size_t end = text.find_first_of(separators, start);
        if (end == std::string_view::npos)
            end = text.size();
        pieces.emplace_back(text.substr(start, end - start));
        pos = end;
    }
    return pieces;
}

std::string join(const std::vector<std::string>& items, const std::string& separator)
{
    if (items.empty())
        return {};
    size_t length = separator.size() * (items.size() - 1);
    for (const auto& item : items)
        length += item.size();
    std::string result;
    result.reserve(length);
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            result += separator;
        result += items[i];
    }
    return result;
}

std::string to_hex_string(uint64_t value)
{
    static constexpr char digits[] = "0123456789abcdef";
    char buffer[16];
    size_t pos = sizeof(buffer);
    do {
        buffer[--pos] = digits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    return std::string(buffer + pos, sizeof(buffer) - pos);
}

uint64_t hex_to_dec(std::string_view text)
{
    size_t pos = 0;
    while (pos < text.size() && text[pos] == '0')
        ++pos;
    const bool skippedZero = pos > 0;
    if (pos == text.size() && skippedZero)
        return 0;
    if (pos == text.size() || hex_digit_value(text[pos]) < 0) {
        if (skippedZero)
            return 0;
        throw string_error("Invalid hexadecimal input");
    }
    uint64_t value = 0;
    int digits = 0;
    for (; pos < text.size(); ++pos) {
        const int digit = hex_digit_value(text[pos]);
        if (digit < 0)
            break;
        if (++digits > 16)
            throw string_error("Invalid hexadecimal input");
        value = value << 4 | static_cast<uint64_t>(digit);
    }
    return value;
}

int64_t to_rounded_int(std::string_view text)
{
    int64_t value = 0;
    bool negative = false;
    bool digitSeen = false;
    bool pointSeen = false;
    int firstFraction = -1;
    for (const char c : text) {
        if (is_digit(c)) {
            digitSeen = true;
            if (!pointSeen)
                value = append_digit(value, c - '0');
            else if (firstFraction < 0)
                firstFraction = c - '0';
        } else if (c == '-' && !digitSeen) {
            negative = true;
        } else if (c == '.') {
            pointSeen = true;
        }
    }
    if (!digitSeen)
        return 0;
    if (pointSeen && firstFraction >= 5 && value < std::numeric_limits<int64_t>::max())
        ++value;
    return negative ? -value : value;
}

std::vector<int64_t> extract_integers(std::string_view text)
{
    std::vector<int64_t> numbers;
    int64_t current = 0;
    bool inNumber = false;
    bool negative = false;
    // A character that ends a number cannot also be the sign of the next one.
    bool minusBefore = false;
    for (const char c : text) {
        if (is_digit(c)) {
            if (!inNumber) {
                inNumber = true;
                negative = minusBefore;
                current = 0;
            }
            current = append_digit(current, c - '0');
        } else if (inNumber) {
            numbers.push_back(negative ? -current : current);
            inNumber = false;
            minusBefore = false;
        } else {
            minusBefore = c == '-';
        }
    }
    if (inNumber)
        numbers.push_back(negative ? -current : current);
    if (numbers.empty())
        numbers.push_back(0);
    return numbers;
}

bool is_valid_utf8(std::string_view text) { return utf8::is_valid(text.begin(), text.end()); }

std::u16string utf8_to_utf16(std::string_view text)
{
    std::u16string result;
    try {
        result.reserve(text.size());
        utf8::utf8to16(text.begin(), text.end(), std::back_inserter(result));
    } catch (const utf8::exception&) {
        return {};
    }
    return result;
}

std::string utf16_to_utf8(std::u16string_view text)
{
    std::string result;
    try {
        result.reserve(text.size());
        utf8::utf16to8(text.begin(), text.end(), std::back_inserter(result));
    } catch (const utf8::exception&) {
        return {};
    }
    return result;
}

std::string utf8_to_latin1(std::string_view text)
{
    std::string result;
    try {
        result.reserve(text.size());
        auto it = text.begin();
        while (it != text.end()) {
            const uint32_t cp = utf8::next(it, text.end());
            if (cp == '\t' || cp == '\n' || cp == '\r' || (cp >= 32 && cp <= 127) || (cp >= 160 && cp <= 255))
                result.push_back(static_cast<char>(cp));
        }
    } catch (const utf8::exception&) {
        return {};
    }
    return result;
}

std::string latin1_to_utf8(std::string_view text)
{
    std::string result;
    result.reserve(text.size() * 2);
    for (const char c : text) {
        const auto b = static_cast<uint8_t>(c);
        if (b < 0x80) {
            result.push_back(c);
        } else {
            result.push_back(static_cast<char>(0xC0 | (b >> 6)));
            result.push_back(static_cast<char>(0x80 | (b & 0x3F)));
        }
    }
    return result;
}

std::string utf16_to_latin1(std::u16string_view text) { return utf8_to_latin1(utf16_to_utf8(text)); }

std::u16string latin1_to_utf16(std::string_view text) { return utf8_to_utf16(latin1_to_utf8(text)); }

std::string resolve_path(std::string_view filePath, std::string_view sourcePath)
{
    if (filePath.starts_with('/'))
        return std::string(filePath);
    const size_t slash = sourcePath.rfind('/');
    if (slash == std::string_view::npos)
        throw string_error("Invalid source path '" + std::string(sourcePath) + "' for file '" + std::string(filePath) +
                           "'");
    std::string result;
    result.reserve(slash + 1 + filePath.size());
    result.append(sourcePath.substr(0, slash + 1));
    result.append(filePath);
    return result;
}

std::string date_time_string(const char* format)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::array<char, 128> buffer{};
    const size_t length = std::strftime(buffer.data(), buffer.size(), format, &local);
    if (length == 0)
        throw string_error("Failed to format date-time string");
    return std::string(buffer.data(), length);
}

uint32_t adler32(const uint8_t* data, size_t size)
{
    uLong sum = ::adler32(0L, Z_NULL, 0);
    // zlib takes 32-bit lengths; feed larger buffers in pieces.
    while (size > 0) {
        const auto chunk = static_cast<uInt>(std::min<size_t>(size, 1u << 30));
        sum = ::adler32(sum, data, chunk);
        data += chunk;
        size -= chunk;
    }
    return static_cast<uint32_t>(sum);
}

}
