#include "net/http/httpurl.h"

#include <boost/asio/ip/address.hpp>

#include <algorithm>
#include <charconv>

namespace qen::net {

namespace {

uint16_t defaultPort(const std::string& scheme)
{
    return scheme == "https" || scheme == "wss" ? 443 : 80;
}

bool validHostChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == '%';
}

bool validTargetChar(char c)
{
    // Controls and spaces would split the request line.
    return static_cast<unsigned char>(c) > 0x20 && c != 0x7f;
}

// ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ) ":" before any "/", "?" or "#";
// a "://" later in a query or fragment does not make a reference absolute.
bool startsWithScheme(std::string_view text)
{
    auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (text.empty() || !alpha(text.front()))
        return false;
    for (char c : text.substr(1)) {
        if (c == ':')
            return true;
        if (!alpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.')
            return false;
    }
    return false;
}

}

bool isIpLiteral(const std::string& host)
{
    boost::system::error_code ec;
    boost::asio::ip::make_address(host, ec);
    return !ec;
}

bool HttpUrl::sameOrigin(const HttpUrl& other) const
{
    return scheme == other.scheme && host == other.host && port == other.port;
}

std::string HttpUrl::hostHeader() const
{
    std::string text = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    if (port != defaultPort(scheme))
        text += ":" + std::to_string(port);
    return text;
}

std::string HttpUrl::toString() const
{
    return scheme + "://" + hostHeader() + target;
}

std::optional<HttpUrl> HttpUrl::parse(std::string_view url, ParseError* error)
{
    auto fail = [error](ParseError e) -> std::optional<HttpUrl> {
        if (error)
            *error = e;
        return std::nullopt;
    };
    if (error)
        *error = ParseError::None;

    const size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string_view::npos || schemeEnd == 0)
        return fail(ParseError::Malformed);
    HttpUrl result;
    result.scheme = std::string(url.substr(0, schemeEnd));
    std::transform(result.scheme.begin(), result.scheme.end(), result.scheme.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    if (result.scheme != "http" && result.scheme != "https" && result.scheme != "ws" && result.scheme != "wss")
        return fail(ParseError::UnknownScheme);

    std::string_view rest = url.substr(schemeEnd + 3);
    const size_t authorityEnd = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, authorityEnd);
    std::string_view target = authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);
    // User information is not sent anywhere; drop it rather than mistake it for the host.
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);

    std::string_view portText;
    if (!authority.empty() && authority.front() == '[') {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos)
            return fail(ParseError::Malformed);
        result.host = std::string(authority.substr(1, close - 1));
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':')
                return fail(ParseError::Malformed);
            portText = after.substr(1);
        }
        boost::system::error_code ec;
        boost::asio::ip::make_address_v6(result.host, ec);
        if (ec)
            return fail(ParseError::Malformed);
    } else {
        const size_t colon = authority.rfind(':');
        result.host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos)
            portText = authority.substr(colon + 1);
        if (!std::all_of(result.host.begin(), result.host.end(), validHostChar))
            return fail(ParseError::Malformed);
    }
    if (result.host.empty())
        return fail(ParseError::Malformed);

    result.port = defaultPort(result.scheme);
    if (!portText.empty()) {
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), value);
        if (ec != std::errc() || end != portText.data() + portText.size() || value == 0 || value > 65535)
            return fail(ParseError::Malformed);
        result.port = static_cast<uint16_t>(value);
    }

    if (const size_t fragment = target.find('#'); fragment != std::string_view::npos)
        target = target.substr(0, fragment);
    if (!std::all_of(target.begin(), target.end(), validTargetChar))
        return fail(ParseError::Malformed);
    result.target = target.empty() ? "/" : std::string(target);
    if (result.target.front() == '?')
        result.target.insert(0, "/");
    return result;
}

std::optional<HttpUrl> HttpUrl::resolve(std::string_view location) const
{
    if (startsWithScheme(location))
        return parse(location);
    if (location.starts_with("//"))
        return parse(scheme + ":" + std::string(location));
    if (location.empty() || !std::all_of(location.begin(), location.end(), validTargetChar))
        return std::nullopt;
    HttpUrl next = *this;
    if (location.front() == '/') {
        next.target = std::string(location);
    } else if (location.front() == '?') {
        next.target = target.substr(0, target.find('?')) + std::string(location);
    } else if (location.front() == '#') {
        // Only the fragment changes, and fragments are not sent.
    } else {
        std::string base = target.substr(0, target.find('?'));
        base.erase(base.rfind('/') + 1);
        next.target = base + std::string(location);
    }
    if (const size_t fragment = next.target.find('#'); fragment != std::string::npos)
        next.target.erase(fragment);
    return next;
}

}
