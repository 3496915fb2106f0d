#include "services/imagery/digesthex.h"

namespace {
constexpr size_t DigestBytes = 32;
constexpr std::string_view Digits = "0123456789abcdef";
}

std::string digestHex(std::string_view bytes, size_t offset)
{
    if (offset > bytes.size() || bytes.size() - offset < DigestBytes)
        return {};
    std::string text(DigestBytes * 2, '0');
    for (size_t i = 0; i < DigestBytes; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[offset + i]);
        text[2 * i] = Digits[byte >> 4];
        text[2 * i + 1] = Digits[byte & 0x0F];
    }
    return text;
}
