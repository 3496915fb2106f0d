#include "script/dialect/numberscan.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

namespace dialect {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
char lower(char c) { return static_cast<char>(c | 0x20); }

// The integer suffixes: "LL", "ULL" or "LLU", each letter in either case.
bool readIntegerSuffix(std::string_view rest, bool& isUnsigned)
{
    size_t i = 0;
    isUnsigned = false;
    if (i < rest.size() && lower(rest[i]) == 'u') {
        isUnsigned = true;
        ++i;
    }
    if (i + 2 > rest.size() || lower(rest[i]) != 'l' || lower(rest[i + 1]) != 'l')
        return false;
    i += 2;
    if (!isUnsigned && i < rest.size() && lower(rest[i]) == 'u') {
        isUnsigned = true;
        ++i;
    }
    return i == rest.size();
}

}

bool scanNumber(std::string_view text, double& value, NumberKind& kind)
{
    kind = NumberKind::Plain;
    size_t i = 0;
    const bool hex = text.size() >= 2 && text[0] == '0' && lower(text[1]) == 'x';
    bool integral = true;
    size_t digits = 0;
    size_t mantissaEnd = 0;
    // Hex and decimal numbers differ only in their digits and exponent letter.
    const auto isMantissaDigit = hex ? isHex : isDigit;
    const char exponent = hex ? 'p' : 'e';
    i = hex ? 2 : 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (isMantissaDigit(text[i]))
            ++digits;
        else if (text[i] == '.' && !point)
            point = true;
        else
            break;
    }
    integral = !point;
    if (digits == 0)
        return false;
    mantissaEnd = i;
    if (i < text.size() && lower(text[i]) == exponent) {
        integral = false;
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        const size_t start = i;
        // The host refuses an exponent of 2^20 or more, either sign.
        uint32_t written = 0;
        while (i < text.size() && isDigit(text[i])) {
            if (written < (1u << 20))
                written = written * 10 + static_cast<uint32_t>(text[i] - '0');
            ++i;
        }
        if (i == start || written >= (1u << 20))
            return false;
    }
    const std::string_view rest = text.substr(i);
    const std::string_view body = text.substr(0, i);
    if (!rest.empty()) {
        if (lower(rest[0]) == 'i') {
            if (rest.size() != 1)
                return false;
            kind = NumberKind::Imaginary;
        } else {
            bool isUnsigned = false;
            if (!integral || !readIntegerSuffix(rest, isUnsigned))
                return false;
            // The 64-bit forms must fit their 64 bits.
            uint64_t v = 0;
            const std::string_view digitsText = hex ? body.substr(2, mantissaEnd - 2) : body.substr(0, mantissaEnd);
            const auto [end, ec] = std::from_chars(digitsText.data(), digitsText.data() + digitsText.size(), v, hex ? 16 : 10);
            if (ec != std::errc() || end != digitsText.data() + digitsText.size())
                return false;
            kind = isUnsigned ? NumberKind::UInt64 : NumberKind::Int64;
            value = static_cast<double>(v);
            return true;
        }
    }
    if (hex) {
        // Hexadecimal mantissa and binary exponent, read digit by digit.
        double mantissa = 0;
        int scale = 0;
        bool afterPoint = false;
        for (size_t k = 2; k < mantissaEnd; ++k) {
            const char c = body[k];
            if (c == '.') {
                afterPoint = true;
                continue;
            }
            const int d = isDigit(c) ? c - '0' : lower(c) - 'a' + 10;
            mantissa = mantissa * 16 + d;
            if (afterPoint)
                scale -= 4;
        }
        long exponent = 0;
        if (mantissaEnd < body.size()) {
            size_t k = mantissaEnd + 1;
            bool negative = false;
            if (body[k] == '+' || body[k] == '-')
                negative = body[k++] == '-';
            for (; k < body.size(); ++k)
                exponent = std::min<long>(exponent * 10 + (body[k] - '0'), 100000);
            if (negative)
                exponent = -exponent;
        }
        value = std::ldexp(mantissa, static_cast<int>(exponent + scale));
        return true;
    }
    const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // Overflow reads as infinity, underflow as zero, as strtod gives them.
        value = std::strtod(std::string(body).c_str(), nullptr);
        return true;
    }
    return ec == std::errc() && end == body.data() + body.size();
}

}
