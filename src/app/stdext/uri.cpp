#include "app/stdext/uri.h"

#include <optional>
#include <string_view>

namespace stdext {

namespace {

constexpr bool is_scheme_letter(char c)
{
    switch (c) {
        case 'h': case 't': case 'p': case 's': case 'w':
        case 'H': case 'T': case 'P': case 'S': case 'W': return true;
        default: return false;
    }
}

constexpr bool is_uri_digit(char c) { return c >= '0' && c <= '9'; }

// Matches host[:port]/path from pos to the end of the text. Every part is
// delimited by a character the part before cannot hold, so one linear pass
// finds the only possible match (no backtracking, no recursion).
std::optional<url_parts> match_rest(std::string_view url, size_t pos)
{
    url_parts parts;
    // The path's "/" is not optional: a host that runs to the end fails.
    const size_t hostEnd = url.find_first_of("/ :", pos);
    if (hostEnd == pos || hostEnd == std::string_view::npos)
        return std::nullopt;
    parts.host = url.substr(pos, hostEnd - pos);
    pos = hostEnd;
    if (url[pos] == ':') {
        const size_t digitsStart = ++pos;
        while (pos < url.size() && is_uri_digit(url[pos]))
            ++pos;
        if (pos == digitsStart)
            return std::nullopt;
        parts.port = url.substr(digitsStart, pos - digitsStart);
    }
    if (pos == url.size() || url[pos] != '/')
        return std::nullopt;
    // Everything after the "/" must be ordinary characters (no line breaks).
    if (url.find_first_of("\r\n", pos + 1) != std::string_view::npos)
        return std::nullopt;
    parts.path = url.substr(pos);
    return parts;
}

}

url_parts parse_url(const std::string& url)
{
    const std::string_view text(url);
    size_t letters = 0;
    while (letters < text.size() && letters < 6 && is_scheme_letter(text[letters]))
        ++letters;

    std::optional<url_parts> parts;
    bool hasScheme = false;
    if (letters >= 2 && letters <= 5 && text.substr(letters, 3) == "://") {
        parts = match_rest(text, letters + 3);
        hasScheme = parts.has_value();
    }
    if (!parts)
        parts = match_rest(text, 0);
    if (!parts)
        return {};

    parts->protocol = hasScheme ? std::string(text.substr(0, letters)) : "http";
    if (parts->port.empty())
        parts->port = (parts->protocol == "https" || parts->protocol == "wss") ? "443" : "80";
    return *parts;
}

}
