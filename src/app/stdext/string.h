#pragma once

#include "app/stdext/cast.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace stdext {

// White space is what isspace accepts in the POSIX locale; case changes
// touch only the ASCII letters.
void tolower(std::string& text);
void toupper(std::string& text);
void ltrim(std::string& text);
void rtrim(std::string& text);
void trim(std::string& text);
void ucwords(std::string& text);
void erase_whitespace(std::string& text);
// The search goes on behind each inserted replacement, so a replacement that
// holds the search text is not replaced again.
void replace_all(std::string& text, std::string_view search, std::string_view replacement);

// Every character of separators separates on its own; empty pieces are dropped.
std::vector<std::string> split(std::string_view text, std::string_view separators);

// Each piece goes through safe_cast<T>; the first that does not convert
// throws cast_exception.
template<typename T>
std::vector<T> split(std::string_view text, std::string_view separators)
{
    std::vector<T> values;
    for (const auto& piece : split(text, separators))
        values.push_back(safe_cast<T>(piece));
    return values;
}

std::string join(const std::vector<std::string>& items, const std::string& separator);

// The value of a hexadecimal digit of either case, -1 for any other byte.
constexpr int hex_digit_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string to_hex_string(uint64_t value);
// Throws string_error "Invalid hexadecimal input".
uint64_t hex_to_dec(std::string_view text);
// Reads the integer in a text that may hold other characters (units),
// rounding by the first digit after the point.
int64_t to_rounded_int(std::string_view text);
// Every integer written in the text; {0} when there is none.
std::vector<int64_t> extract_integers(std::string_view text);

// None of these throws: invalid input gives an empty result.
bool is_valid_utf8(std::string_view text);
std::u16string utf8_to_utf16(std::string_view text);
std::string utf16_to_utf8(std::u16string_view text);
std::string utf8_to_latin1(std::string_view text);
std::string latin1_to_utf8(std::string_view text);
std::string utf16_to_latin1(std::u16string_view text);
std::u16string latin1_to_utf16(std::string_view text);

// A name not beginning with "/" is taken relative to the folder of sourcePath.
std::string resolve_path(std::string_view filePath, std::string_view sourcePath);
// Local time through strftime; throws string_error when the result would be
// empty or longer than 127 characters.
std::string date_time_string(const char* format);
uint32_t adler32(const uint8_t* data, size_t size);

}
