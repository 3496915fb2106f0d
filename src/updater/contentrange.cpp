#include "updater/contentrange.h"

#include <limits>

namespace qen::updater {

namespace {

// Leading digits after optional blanks and sign; no digits read as 0, the
// way the C runtime's integer readers do.
int64_t leadingNumber(const std::string& text, size_t from, size_t to)
{
    while (from < to && (text[from] == ' ' || text[from] == '\t'))
        ++from;
    bool negative = false;
    if (from < to && (text[from] == '+' || text[from] == '-')) {
        negative = text[from] == '-';
        ++from;
    }
    constexpr int64_t limit = std::numeric_limits<int64_t>::max();
    int64_t value = 0;
    for (; from < to && text[from] >= '0' && text[from] <= '9'; ++from) {
        const int digit = text[from] - '0';
        if (value > (limit - digit) / 10)
            return -1;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

} // namespace

bool parseContentRange(const std::string& header, int64_t& start, int64_t& total)
{
    start = -1;
    total = -1;
    if (header.compare(0, 6, "bytes ") != 0)
        return false;
    const size_t hyphen = header.find('-');
    const size_t slash = header.find('/');
    if (hyphen == std::string::npos || slash == std::string::npos || hyphen >= slash || hyphen < 6)
        return false;
    start = leadingNumber(header, 6, hyphen);
    if (slash + 1 < header.size() && header[slash + 1] == '*')
        total = -1;
    else
        total = leadingNumber(header, slash + 1, header.size());
    return true;
}

} // namespace qen::updater
